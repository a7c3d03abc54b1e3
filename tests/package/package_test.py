#!/usr/bin/env python3
"""What the desktop and the package manager see of Quillmoder.

    package_test.py desktop  --file share/quillmoder.desktop
    package_test.py appstream --file build/<id>.metainfo.xml
    package_test.py manpage  --file share/quillmoder.1
    package_test.py deb      --build build

`desktop`, `appstream` and `manpage` run the checkers of the Debian tools and
fail on any complaint, hints included. `deb` makes the package with
`cpack -G DEB` into a temporary folder and checks its control fields and its
file list.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

APPSTREAM_ID = "io.github.quillmoder.Quillmoder"

# Every file the package installs, and nothing else.
PACKAGED_FILES = {
    "./usr/bin/quillmoder",
    "./usr/share/applications/quillmoder.desktop",
    "./usr/share/doc/quillmoder/copyright",
    "./usr/share/icons/hicolor/scalable/apps/quillmoder.svg",
    f"./usr/share/metainfo/{APPSTREAM_ID}.metainfo.xml",
    "./usr/share/man/man1/quillmoder.1.gz",
}

# Libraries the program links, each of which must be named among the computed
# dependencies, and the font no library names.
EXPECTED_DEPENDS = ["libc6", "libqt6widgets6", "libqt6core6", "libduktape", "libnettle",
                    "libstdc++6", "fonts-wqy-microhei | fonts-noto-cjk"]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def quiet_checker(command):
    done = run(command)
    complaints = (done.stdout + done.stderr).strip()
    check(done.returncode == 0 and not complaints,
          f"{' '.join(command)} exited {done.returncode}:\n{complaints}")


def case_desktop(args):
    quiet_checker(["desktop-file-validate", args.file])


def case_appstream(args):
    done = run(["appstreamcli", "validate", "--no-net", "--no-color", args.file])
    check(done.returncode == 0, f"appstreamcli validate failed:\n{done.stdout}{done.stderr}")
    # Notes ("I:") and warnings ("W:") count as failures too; pedantic ones do not.
    complaints = [line for line in done.stdout.splitlines() if line[:2] in ("E:", "W:", "I:")]
    check(not complaints, "\n".join(complaints))


def case_manpage(args):
    done = run(["man", "--warnings", "-l", args.file], env=dict(os.environ, MANWIDTH="80"))
    check(done.returncode == 0 and "QUILLMODER(1)" in done.stdout, "the manual page does not render")
    check(not done.stderr.strip(), f"man reports:\n{done.stderr}")


def control_fields(info):
    fields = {}
    for line in info.splitlines():
        name, sep, value = line.strip().partition(":")
        if sep and name and " " not in name:
            fields[name] = value.strip()
    return fields


def case_deb(args):
    work = tempfile.mkdtemp(prefix="quillmoder-deb-")
    try:
        made = run(["cpack", "-G", "DEB", "--config", os.path.join(args.build, "CPackConfig.cmake"),
                    "-B", work])
        check(made.returncode == 0, f"cpack failed:\n{made.stdout}{made.stderr}")
        debs = [f for f in os.listdir(work) if f.endswith(".deb")]
        check(len(debs) == 1, f"cpack made {debs}")
        deb = os.path.join(work, debs[0])
        arch = run(["dpkg", "--print-architecture"]).stdout.strip()
        check(debs[0] == f"quillmoder_1.0_{arch}.deb", f"unexpected package name {debs[0]}")

        fields = control_fields(run(["dpkg-deb", "--info", deb]).stdout)
        check(fields.get("Package") == "quillmoder", f"Package: {fields.get('Package')}")
        check(fields.get("Version") == "1.0", f"Version: {fields.get('Version')}")
        check(fields.get("Architecture") == arch, f"Architecture: {fields.get('Architecture')}")
        check(fields.get("Section") == "utils", f"Section: {fields.get('Section')}")
        depends = [d.strip() for d in fields.get("Depends", "").split(",")]
        for name in EXPECTED_DEPENDS:
            check(any(d.startswith(name) for d in depends), f"Depends lacks {name}: {depends}")

        listing = run(["dpkg-deb", "--contents", deb]).stdout.splitlines()
        files = {line.split()[-1] for line in listing if line.startswith("-")}
        check(files == PACKAGED_FILES, f"files: {sorted(files ^ PACKAGED_FILES)} differ")
        modes = {line.split()[-1]: line.split()[0] for line in listing if line.startswith("-")}
        check(modes["./usr/bin/quillmoder"] == "-rwxr-xr-x", "the program is not executable")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=["desktop", "appstream", "manpage", "deb"])
    parser.add_argument("--file")
    parser.add_argument("--build")
    args = parser.parse_args()
    try:
        {"desktop": case_desktop, "appstream": case_appstream, "manpage": case_manpage,
         "deb": case_deb}[args.case](args)
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        return 1
    print(f"{args.case}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
