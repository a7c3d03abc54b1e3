#!/usr/bin/env python3
"""Writes the finished translations of Qt .ts files as a C++ table, sorted by
context and source text, for the Windows program, which has no Qt to read
them: the same files stay the one source of the English texts.

    translation_table.py --out english_texts.cc translations/quillmoder_en.ts translations/rules_en.ts
"""

import argparse
import sys
import xml.etree.ElementTree as ET


def literal(text):
    """A C++ string literal of the UTF-8 bytes of `text`."""
    out = []
    for byte in text.encode("utf-8"):
        char = chr(byte)
        if char in '"\\?':
            out.append("\\" + char)
        elif 0x20 <= byte < 0x7F:
            out.append(char)
        else:
            out.append("\\%03o" % byte)
    return '"' + "".join(out) + '"'


def entries(path):
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            translation = message.find("translation")
            if translation is None or translation.get("type") in ("unfinished", "obsolete", "vanished"):
                continue
            if translation.text:
                yield name, message.findtext("source"), translation.text


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("ts", nargs="+")
    args = parser.parse_args()
    table = {}
    for path in args.ts:
        for context, source, translation in entries(path):
            table[(context.encode("utf-8"), source.encode("utf-8"))] = (context, source, translation)
    with open(args.out, "w", encoding="ascii") as out:
        out.write("// Made by tools/translation_table.py from %s.\n" % ", ".join(p.split("/")[-1] for p in args.ts))
        out.write('#include "app/win32/texts.h"\n\nnamespace qm::win32 {\n\nconst TextEntry kEnglishTexts[] = {\n')
        for key in sorted(table):
            context, source, translation = table[key]
            out.write("    {%s, %s, %s},\n" % (literal(context), literal(source), literal(translation)))
        out.write("};\nconst size_t kEnglishTextCount = %d;\n\n}  // namespace qm::win32\n" % len(table))
    return 0


if __name__ == "__main__":
    sys.exit(main())
