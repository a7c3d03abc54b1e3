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
    os.sync()  # the writeback of making the prefixes falls on neither removal
    clean = seconds(binary, "--clean", "--yes", "--prefix", scanned)
    os.sync()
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

# The registry rules over a prefix whose user.reg and system.reg hold 30 MB
# together (Wine's own hives when Wine is installed, plus generated keys),
# against grep -c '^\[' over the same two files, in turns, best of five each;
# then --clean --yes taking the 1,000 values of a Run dialog history (the
# scan, the backup and one rewrite of user.reg) in milliseconds.
reg_bench() {
  python3 - build/quillmoder <<'PY'
import os, shutil, subprocess, sys, tempfile, time
binary = os.path.abspath(sys.argv[1])
work = tempfile.mkdtemp(prefix="quillmoder-regbench-")
prefix = f"{work}/pfx"
env = dict(os.environ, HOME=work, XDG_DATA_HOME=f"{work}/data", WINEPREFIX=prefix,
           WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=",
           DISPLAY="", WAYLAND_DISPLAY="")
header = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=win64\n"

def block(path, values):
    return f"\n[{path}] 1797114134\n#time=1dd8a873d3dc57e\n" + "".join(values)

def generated(root, count):
    out = []
    for i in range(count):
        out.append(block(f"Software\\\\Bench{root}\\\\Vendor{i % 97}\\\\Product{i}",
                         [f'"DisplayName"="Product {i} \\x4e2d"\n', f'"Version"=dword:{i:08x}\n',
                          '"Blob"=hex:' + ",".join(f"{(i + j) % 256:02x}" for j in range(24)) + "\n"]))
    return "".join(out)

try:
    os.makedirs(prefix)
    wine = "/usr/lib/wine/wine64"
    if os.access(wine, os.X_OK):
        subprocess.run(["/usr/lib/wine/wineserver", "-p"], env=env, check=True)
        subprocess.run([wine, "wineboot", "-i"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        subprocess.run(["/usr/lib/wine/wineserver", "-k"], env=env)
        subprocess.run(["/usr/lib/wine/wineserver", "-w"], env=env)
    else:
        os.makedirs(f"{prefix}/drive_c")
        os.makedirs(f"{prefix}/dosdevices")
        os.symlink("../drive_c", f"{prefix}/dosdevices/c:")
    for hive in ("system.reg", "user.reg"):
        if not os.path.exists(f"{prefix}/{hive}"):
            with open(f"{prefix}/{hive}", "w") as out:
                out.write(header)
    mru = block("Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\RunMRU",
                [f'"v{i}"="C:\\\\bench\\\\program{i}.exe\\\\1"\n' for i in range(1000)])
    with open(f"{prefix}/user.reg", "a") as out:
        out.write(mru)
    chunk = generated("U", 1000)
    while os.path.getsize(f"{prefix}/user.reg") + os.path.getsize(f"{prefix}/system.reg") < 30e6:
        for hive in ("system.reg", "user.reg"):
            with open(f"{prefix}/{hive}", "a") as out:
                out.write(chunk)
    hives = [f"{prefix}/system.reg", f"{prefix}/user.reg"]

    def seconds(*command):
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, env=env)
        return time.perf_counter() - start

    scan_command = [binary, "--scan", "--category", "registry", "--prefix", prefix]
    grep_times, scan_times = [], []
    seconds("grep", "-c", "^\\[", *hives)  # warm the caches
    for _ in range(5):
        grep_times.append(seconds("grep", "-c", "^\\[", *hives))
        scan_times.append(seconds(*scan_command))
    clean = seconds(binary, "--clean", "--yes", "--category", "registry", "--prefix", prefix)
    with open(hives[1]) as user:
        assert '"v999"=' not in user.read(), "the clean left the history"
    size = sum(os.path.getsize(h) for h in hives)
    print(f"reg_hive_mb {size / 1e6:.4g}")
    print(f"reg_scan_seconds {min(scan_times):.4g}")
    print(f"reg_scan_vs_grep {min(scan_times) / min(grep_times):.4g}")
    print(f"reg_clean_ms {clean * 1000:.4g}")
finally:
    subprocess.run(["/usr/lib/wine/wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
    shutil.rmtree(work, ignore_errors=True)
PY
}
reg_bench
