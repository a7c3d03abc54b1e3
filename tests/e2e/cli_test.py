#!/usr/bin/env python3
"""The real program's command line, on fixture prefixes in a temporary folder.

Every run has HOME in a temporary folder and the prefix given by --prefix or
WINEPREFIX, so nothing of the machine is ever scanned or cleaned.

    cli_test.py --binary build/quillmoder
"""

import argparse
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_test  # noqa: E402
import fixture  # noqa: E402
from e2e_test import Failure, check  # noqa: E402

RECYCLE_BIN = "$RECYCLE.BIN"
READ_ONLY = "windows/Temp/readonly.tmp"


class Runner:
    def __init__(self, binary, work):
        self.binary = binary
        self.home = os.path.join(work, "home")
        os.makedirs(self.home, exist_ok=True)

    def run(self, *args, prefix=None, display=None, env_extra=None):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "WINEPREFIX", "XDG_CACHE_HOME")}
        env.update(HOME=self.home, WINEUSERNAME=fixture.USER)
        if prefix:
            env["WINEPREFIX"] = prefix
        if display:
            env["DISPLAY"] = display
        env.update(env_extra or {})
        return subprocess.run([self.binary, *args], env=env, capture_output=True, text=True,
                              timeout=120)


def expect(done, code, what):
    check(done.returncode == code,
          f"{what}: exit code {done.returncode}, expected {code}\n{done.stdout}{done.stderr}")


def test_help_and_version(runner):
    done = runner.run("--help")
    expect(done, 0, "--help")
    for option in ["--scan", "--clean", "--yes", "--json", "--category", "--prefix", "--version"]:
        check(option in done.stdout, f"--help does not mention {option}")
    done = runner.run("--version")
    expect(done, 0, "--version")
    check(done.stdout == "Quillmoder 1.0\n", f"--version printed {done.stdout!r}")


def test_bad_usage_changes_nothing(runner, work):
    prefix = os.path.join(work, "untouched")
    drive = fixture.make_standard(prefix)
    before = fixture.snapshot(drive)
    for args in [["--clean"], ["--clean", "--json"], ["--bogus"], ["--scan", "--clean", "--yes"],
                 ["--json"], ["--scan", "--category", "trash"], ["--clean", "--yes", "extra"]]:
        done = runner.run(*args, "--prefix", prefix)
        expect(done, 2, " ".join(args))
        check(done.stdout == "", f"{args}: printed {done.stdout!r}")
        check("--help" in done.stderr, f"{args}: no pointer to --help in {done.stderr!r}")
    check(fixture.snapshot(drive) == before, "a refused command line changed the prefix")


def test_no_display(runner, work):
    for display in [None, ":" + str(90000 + os.getpid() % 1000)]:  # none, and one nobody serves
        done = runner.run(display=display)
        expect(done, 1, f"no display ({display})")
        lines = done.stderr.splitlines()
        check(len(lines) == 1 and "--scan" in lines[0], f"not one line naming --scan: {lines}")
        check(done.stdout == "", f"printed {done.stdout!r}")
    missing = os.path.join(work, "no-such-prefix")
    fifo = os.path.join(work, "a-fifo")
    os.mkfifo(fifo)
    plain = os.path.join(work, "a-file")
    with open(plain, "w") as out:
        out.write("not a prefix")
    # --prefix and WINEPREFIX naming what is no prefix are refused alike.
    for folder in [missing, fifo, plain]:
        for how, done in [("--prefix", runner.run("--scan", "--prefix", folder)),
                          ("WINEPREFIX", runner.run("--scan", prefix=folder))]:
            expect(done, 1, f"{how} naming no prefix ({folder})")
            check(folder in done.stderr, f"{how}: the error does not name the folder: {done.stderr!r}")
            check(done.stdout == "", f"{how}: printed {done.stdout!r}")


def test_scan(runner, work):
    prefix = os.path.join(work, "scanned")
    drive = fixture.make_standard(prefix)
    before = fixture.snapshot(drive)

    text = runner.run("--scan", "--prefix", prefix)
    expect(text, 0, "--scan")
    lines = [line.split("\t") for line in text.stdout.splitlines()]
    rows, total = lines[:-1], lines[-1]
    check(all(len(row) == 3 and row[1].isdigit() for row in rows), f"malformed rows: {rows}")
    check(len(total) == 2 and int(total[1]) == sum(int(row[1]) for row in rows),
          f"the total {total} is not the sum of the rows")
    check(any(row[2] == "C:\\windows\\Temp\\" for row in rows), "the Windows temp folder is missing")

    by_env = runner.run("--scan", prefix=prefix)
    expect(by_env, 0, "--scan with WINEPREFIX")
    check(by_env.stdout == text.stdout, "--prefix and WINEPREFIX scan differently")

    document = json.loads(runner.run("--scan", "--json", "--prefix", prefix).stdout)
    check([[r["type"], str(r["bytes"]), r["path"]] for r in document["rows"]] == rows,
          "the JSON rows differ from the lines")
    check(document["total"]["bytes"] == int(total[1]), "the JSON total differs")
    check(all(r["items"] >= 1 for r in document["rows"]), "a row without found items")

    browser = json.loads(runner.run("--scan", "--json", "--category", "browser",
                                    "--prefix", prefix).stdout)
    check(browser["rows"] and all(r["path"].startswith("C:\\Users\\") for r in browser["rows"]),
          "--category browser scanned system folders")
    check(fixture.snapshot(drive) == before, "a scan changed the prefix")


def test_english(runner, work):
    prefix = os.path.join(work, "english")
    fixture.make_standard(prefix)
    english = {"LANGUAGE": "en"}
    done = runner.run("--scan", "--prefix", prefix, env_extra=english)
    expect(done, 0, "--scan in English")
    lines = done.stdout.splitlines()
    check(lines[-1].startswith("Total\t"), f"no English total: {lines[-1]!r}")
    check("System temporary files\t" in done.stdout, f"rule names not in English: {lines}")
    done = runner.run("--clean", "--prefix", prefix, env_extra=english)
    expect(done, 2, "--clean without --yes in English")
    check(done.stderr.startswith("quillmoder: --clean deletes files"), f"said {done.stderr!r}")
    done = runner.run(env_extra=english)
    expect(done, 1, "no display in English")
    check(done.stderr.startswith("quillmoder: no display"), f"said {done.stderr!r}")


def ticked_junk(drive):
    """The junk paths the first ticks take: everything but the recycle bin."""
    rels = list(fixture.JUNK_CONTENT) + fixture.JUNK_FILES
    return [rel for rel in rels if not rel.startswith(RECYCLE_BIN)]


def test_clean_matches_the_window(runner, work):
    by_window, by_cli = os.path.join(work, "window"), os.path.join(work, "cli")
    drives = [fixture.make_standard(prefix) for prefix in (by_window, by_cli)]
    for drive in drives:  # junk that stays, read-only
        fixture.write(os.path.join(drive, READ_ONLY), b"read-only junk\n")
        os.chmod(os.path.join(drive, READ_ONLY), 0o444)
    check(fixture.snapshot(drives[0]) == fixture.snapshot(drives[1]), "the fixtures differ")

    code = e2e_test.run_program(runner.binary, by_window,
                                lambda: e2e_test.gone(drives[0], ticked_junk(drives[0])))
    check(code == 0, f"the window run ended with {code}")

    done = runner.run("--clean", "--yes", "--prefix", by_cli)
    expect(done, 3, "--clean --yes leaving a read-only file")
    check(e2e_test.gone(drives[1], ticked_junk(drives[1])), "--clean --yes left junk")
    check(fixture.snapshot(drives[0]) == fixture.snapshot(drives[1]),
          "--clean --yes left another tree than a clean through the window")
    check(os.path.lexists(os.path.join(drives[1], RECYCLE_BIN, "S-1-5-21-1000", "$R1A2B3C.txt")),
          "the recycle bin, not ticked at first, was emptied")
    lines = done.stdout.splitlines()
    cleaned = [line for line in lines if line.startswith("已清理\t")]
    check(any(line.endswith("\tC:\\Users\\alice\\AppData\\Local\\Temp\\") for line in cleaned),
          f"the user's temp folder is not listed as cleaned: {lines}")
    check(any(RECYCLE_BIN in line for line in lines if line.startswith("未勾选\t")),
          f"the recycle bin is not listed as left alone: {lines}")
    check("未清理\t系统临时文件\t15\tC:\\windows\\Temp\\\t【只读】" in lines,
          f"the read-only file is not listed as stayed: {lines}")
    check(lines[-1].startswith("清理完成！"), f"no final status: {lines[-1]!r}")


def wine_lock_held(prefix):
    """True once a wineserver for `prefix` holds its lock (it takes a moment to start)."""
    info = os.stat(prefix)
    # Debian's Wine names its own folder in <prefix>/wineserver.
    folder = f".wine-{os.getuid()}"
    named = os.path.join(prefix, "wineserver")
    if os.path.exists(named):
        with open(named) as f:
            folder = f.read().strip()
    return os.path.exists(f"/tmp/{folder}/server-{info.st_dev:x}-{info.st_ino:x}/lock")


def test_all_places_with_wine_running(binary, work):
    """One scan of three places; the clean leaves out the one where a real
    wineserver runs (its files byte-identical) and cleans the others."""
    runner = Runner(binary, os.path.join(work, "three"))
    roots = [os.path.join(runner.home, ".wine")] + [
        os.path.join(runner.home, ".local/share/wineprefixes", name) for name in ("busy", "idle")]
    drives = [fixture.make_standard(root) for root in roots]
    busy = roots[1]
    env = dict(os.environ, HOME=runner.home, WINEPREFIX=busy)
    # The server stays in the background; no pipe of ours may hold it.
    server = subprocess.Popen(["wineserver", "-p"], env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            if wine_lock_held(busy):
                break
            time.sleep(0.1)
        check(wine_lock_held(busy), "the wineserver never took its lock")
        done = runner.run("--scan", "--json", "--all-places", "--no-settings")
        expect(done, 0, "--scan --json --all-places")
        rows = json.loads(done.stdout)["rows"]
        for root in roots:
            mine = [row for row in rows if row["linuxPath"].startswith(root + "/")]
            check(mine, f"no row of {root}: {rows}")
            check(len({row["place"] for row in mine}) == 1, f"rows of {root} name several places")
        check(len({row["place"] for row in rows}) == 3, "not three places named")

        before = fixture.snapshot(busy)
        done = runner.run("--clean", "--yes", "--all-places", "--no-settings")
        expect(done, 3, "--clean --yes --all-places while Wine runs in one place")
        check("busy" in done.stderr and "--even-if-running" in done.stderr,
              f"no line says the running place was left out: {done.stderr!r}")
        check(fixture.snapshot(busy) == before, "the place where Wine runs was touched")
        for drive in (drives[0], drives[2]):
            check(e2e_test.gone(drive, ticked_junk(drive)), f"junk left in {drive}")
    finally:
        subprocess.run(["wineserver", "-k"], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        server.wait(timeout=60)


def test_registry_keep(binary, work):
    """A registry key given to --keep stays in a scan and a clean without a
    window, while the other registry rows clean; the keep list remembers the
    key with its root written out."""
    runner = Runner(binary, os.path.join(work, "regkeep"))
    prefix = os.path.join(work, "regkeep", "pfx")
    fixture.make_prefix(prefix)
    explorer = "Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer"
    head = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\n\n#arch=win64\n"
    fixture.write(os.path.join(prefix, "user.reg"), (
        head + f"\n[{explorer}\\\\RunMRU] 1797114134\n#time=1dd8a873d3dc57e\n"
        '"a"="notepad\\\\1"\n"MRUList"="a"\n'
        f"\n[{explorer}\\\\TypedPaths] 1797114134\n#time=1dd8a873d3dc57e\n"
        '"url1"="C:\\\\typed"\n').encode())
    fixture.write(os.path.join(prefix, "system.reg"), head.encode())
    key = "hkcu\\software\\microsoft\\windows\\currentversion\\explorer\\runmru"

    done = runner.run("--scan", "--json", "--category", "registry", "--keep", key, "--prefix", prefix)
    expect(done, 0, "--scan --keep of a registry key")
    rows = json.loads(done.stdout)["rows"]
    kept = [row for row in rows if row["path"].endswith("RunMRU")]
    typed = [row for row in rows if row["path"].endswith("TypedPaths")]
    check(len(kept) == 1 and kept[0].get("reason", "").startswith("【已保留】"), f"not kept: {rows}")
    check(len(typed) == 1 and "reason" not in typed[0], f"the other row: {rows}")
    with open(os.path.join(runner.home, ".config/quillmoder/settings.ini"), encoding="utf-8") as f:
        check("HKEY_CURRENT_USER\\software\\microsoft" in f.read(), "the key is not remembered")

    done = runner.run("--clean", "--yes", "--category", "registry", "--prefix", prefix)
    expect(done, 0, "--clean --yes with a kept registry key")
    with open(os.path.join(prefix, "user.reg"), encoding="utf-8") as f:
        user = f.read()
    check('"a"="notepad\\\\1"' in user and '"MRUList"="a"' in user, f"a kept value went:\n{user}")
    check('"url1"' not in user, f"the other row did not clean:\n{user}")


def all_tests(binary, work):
    runner = Runner(binary, work)
    test_help_and_version(runner)
    test_bad_usage_changes_nothing(runner, work)
    test_no_display(runner, work)
    test_scan(runner, work)
    test_english(runner, work)
    test_clean_matches_the_window(runner, work)
    test_all_places_with_wine_running(binary, work)
    test_registry_keep(binary, work)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    return e2e_test.run_in_temporary_folder("command line", lambda work: all_tests(binary, work))


if __name__ == "__main__":
    sys.exit(main())
