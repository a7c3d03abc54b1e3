#!/usr/bin/env python3
"""Fails when the app's code holds a text that translations/quillmoder_en.ts
does not translate: lupdate reads the code into a copy of the file, and every
message of the copy must be translated.

    translations_current.py --lupdate LUPDATE --sources src/app --ts translations/quillmoder_en.ts
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lupdate", required=True)
    parser.add_argument("--sources", required=True)
    parser.add_argument("--ts", required=True)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="quillmoder-ts-")
    try:
        copy = os.path.join(work, os.path.basename(args.ts))
        shutil.copy(args.ts, copy)
        done = subprocess.run([args.lupdate, "-silent", "-no-obsolete", "-source-language", "zh_CN", "-tr-function-alias", "translate+=Translate",
                               "-target-language", "en", "-locations", "none", args.sources,
                               "-ts", copy], capture_output=True, text=True)
        if done.returncode != 0:
            print(f"FAILED: lupdate: {done.stderr}", file=sys.stderr)
            return 1
        untranslated = [m.findtext("source") for m in ET.parse(copy).iter("message")
                        if m.find("translation").get("type") == "unfinished"
                        or not m.findtext("translation")]
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if untranslated:
        print("FAILED: not in translations/quillmoder_en.ts (run the update_translations target "
              "and translate them):", *untranslated, sep="\n  ", file=sys.stderr)
        return 1
    print("translations: current")
    return 0


if __name__ == "__main__":
    sys.exit(main())
