#!/usr/bin/env bash
# Builds a release tree and runs the benchmark on a synthetic prefix made in a
# temporary folder. Optional argument: the number of files in the temp folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages "${BUILD_PACKAGES[@]}"
configure_tree build -DCMAKE_BUILD_TYPE=Release  # the tree test.sh and run.sh build
cmake --build build --target quillmoder_bench quillmoder
build/bench/quillmoder_bench "$@"

# The real program without a window, as a script runs it: the whole process
# (start, rules, scan, output) against du -sb of the same folders, and
# --clean --yes (which scans first) against rm -rf of an identical copy. The
# prefixes live in a temporary folder, and so does HOME.
cli_bench() {
  python3 - build/quillmoder "${1:-200000}" <<'PY'
import os, shutil, subprocess, sys, tempfile, time
binary, files = os.path.abspath(sys.argv[1]), int(sys.argv[2])
work = tempfile.mkdtemp(prefix="quillmoder-bench-")
local = "drive_c/users/alice/AppData/Local"
junk = [f"{local}/Temp", f"{local}/Mozilla/Firefox/Profiles/b3nch.default/cache2/entries"]

def make_prefix(prefix):
    os.makedirs(f"{prefix}/dosdevices")
    os.symlink("../drive_c", f"{prefix}/dosdevices/c:")
    for i in range(files):  # two thirds in the temp folder, half of them nested
        folder = f"{prefix}/{junk[0] if i % 3 else junk[1]}"
        if i % 2:
            folder += f"/dir{i % 100}/sub{i % 7}"
        os.makedirs(folder, exist_ok=True)
        with open(f"{folder}/f{i}.tmp", "wb") as out:
            out.write(b"q" * (64 + i % 4000))

def seconds(*command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, HOME=work, WINEUSERNAME="alice"))
    return time.perf_counter() - start

try:
    scanned, copy = f"{work}/scanned", f"{work}/copy"
    make_prefix(scanned)
    make_prefix(copy)
    du = [f"{scanned}/{folder}" for folder in junk]
    seconds("du", "-sb", *du)  # warm the caches
    du_time = min(seconds("du", "-sb", *du) for _ in range(3))
    scan = min(seconds(binary, "--scan", "--prefix", scanned) for _ in range(3))
    clean = seconds(binary, "--clean", "--yes", "--prefix", scanned)
    rm = seconds("rm", "-rf", *[f"{copy}/{folder}" for folder in junk])
    for name, value in [("cli_scan_seconds", scan), ("cli_scan_vs_du", scan / du_time),
                        ("cli_clean_seconds", clean), ("cli_clean_vs_rm", clean / rm)]:
        print(f"{name} {value:.4g}")
finally:
    shutil.rmtree(work, ignore_errors=True)
PY
}
cli_bench "$@"

# Every place in one run: 30 prefixes of 10,000 files each scanned through
# --all-places, against du -sb of the same junk folders in one run; then the
# start-up (discovery of the places, the settings file read) with 300
# prefixes and a settings file, against an empty home without one. HOME is a
# temporary folder.
places_bench() {
  python3 - build/quillmoder <<'PY'
import os, shutil, subprocess, sys, tempfile, time
binary = os.path.abspath(sys.argv[1])
work = tempfile.mkdtemp(prefix="quillmoder-bench-")
temp = "drive_c/users/alice/AppData/Local/Temp"

def make_prefix(prefix, files):
    os.makedirs(f"{prefix}/dosdevices")
    os.symlink("../drive_c", f"{prefix}/dosdevices/c:")
    os.makedirs(f"{prefix}/{temp}")
    for i in range(files):
        folder = f"{prefix}/{temp}" + (f"/dir{i % 50}" if i % 2 else "")
        os.makedirs(folder, exist_ok=True)
        with open(f"{folder}/f{i}.tmp", "wb") as out:
            out.write(b"q" * (64 + i % 4000))

def seconds(home, *command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, HOME=home, WINEUSERNAME="alice",
                            XDG_CONFIG_HOME=f"{home}/.config"))
    return time.perf_counter() - start

def best_of_turns(first, second, turns=5):
    a, b = [], []
    for _ in range(turns):  # in turns, so that load elsewhere falls on both alike
        a.append(first())
        b.append(second())
    return min(a), min(b)

try:
    scanned = f"{work}/thirty"
    prefixes = [f"{scanned}/.local/share/wineprefixes/p{n:02}" for n in range(30)]
    for prefix in prefixes:
        make_prefix(prefix, 10000)
    du = [f"{prefix}/{temp}" for prefix in prefixes]
    seconds(scanned, "du", "-sb", *du)  # warm the caches
    scan, du_time = best_of_turns(
        lambda: seconds(scanned, binary, "--scan", "--all-places", "--no-settings"),
        lambda: seconds(scanned, "du", "-sb", *du))
    print(f"all_places_seconds {scan:.4g}")
    print(f"all_places_vs_du {scan / du_time:.4g}")

    many, empty = f"{work}/many", f"{work}/empty"
    for n in range(300):
        make_prefix(f"{many}/.local/share/wineprefixes/p{n:03}", 0)
    os.makedirs(f"{many}/.config/quillmoder")
    with open(f"{many}/.config/quillmoder/settings.ini", "w") as out:
        out.write("[choices]\ncategories=1,0,1,0\nplace=*\n[unticked]\n用户临时文件\n[keep]\n")
        out.writelines(f"{many}/.local/share/wineprefixes/p{n:03}/drive_c/keep\n" for n in range(300))
    os.makedirs(empty)
    # --keep of a path already kept reads the settings (and writes nothing).
    with_them, without = best_of_turns(
        lambda: seconds(many, binary, "--list-places", "--keep", f"{many}/.local/share/wineprefixes/p000/drive_c/keep"),
        lambda: seconds(empty, binary, "--list-places", "--no-settings"), turns=7)
    print(f"startup_ms_300_places_and_settings {with_them * 1000:.4g}")
    print(f"startup_ms_without {without * 1000:.4g}")
finally:
    shutil.rmtree(work, ignore_errors=True)
PY
}
places_bench
