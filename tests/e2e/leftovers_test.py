#!/usr/bin/env python3
"""The leftovers place end to end, on a made-up home in a temporary folder.

The home holds Steam with two libraries: an installed game, an uninstalled one
whose prefix holds saves and Wine's links out of it (dosdevices/z: to the file
system root, d: to a folder beside the home), both games' shader caches, a
Lutris prefix no game names, Wine's download cache with an old and a new Mono
and winetricks' cache. `--leftovers --clean --yes` must take the uninstalled
game's prefix except its saves (moved byte for byte under kept-saves) and its
shader cache and the old installer, and leave every other byte as it was.

    leftovers_test.py --binary build/quillmoder
"""

import argparse
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_test  # noqa: E402
import fixture  # noqa: E402
from e2e_test import check  # noqa: E402
from fixture import snapshot, write  # noqa: E402

GONE_GAME = "377160"
SAVES = "pfx/drive_c/users/steamuser"


def manifest(appid, name):
    return f'"AppState"\n{{\n\t"appid"\t"{appid}"\n\t"name"\t"{name}"\n}}\n'.encode()


def make_home(work):
    home = os.path.join(work, "home")
    steam = os.path.join(home, ".local/share/Steam")
    second = os.path.join(work, "games-disk")
    write(os.path.join(steam, "steamapps/libraryfolders.vdf"),
          f'"libraryfolders"\n{{\n\t"0"\n\t{{\n\t\t"path"\t"{steam}"\n\t}}\n'
          f'\t"1"\n\t{{\n\t\t"path"\t"{second}"\n\t}}\n}}\n'.encode())
    write(os.path.join(second, "steamapps/appmanifest_620.acf"), manifest(620, "Portal 2"))
    write(os.path.join(work, "outside/precious.txt"), b"never follow a link here\n")
    for library, appid in [(second, "620"), (steam, GONE_GAME)]:
        compat = os.path.join(library, "steamapps/compatdata", appid)
        fixture.make_prefix(os.path.join(compat, "pfx"))
        os.symlink("/", os.path.join(compat, "pfx/dosdevices/z:"))
        os.symlink(os.path.join(work, "outside"), os.path.join(compat, "pfx/dosdevices/d:"))
        write(os.path.join(compat, SAVES, "Documents/My Games/save1.sav"), os.urandom(20000))
        write(os.path.join(compat, SAVES, "AppData/Roaming/game/settings.ini"), b"volume=7\n")
        write(os.path.join(compat, "pfx/drive_c/windows/system32/d3d11.dll"), b"d" * 300000)
        write(os.path.join(compat, "version"), b"8.0-5\n")
        write(os.path.join(library, "steamapps/shadercache", appid, "fozpipelinesv6/steamapp.foz"),
              b"f" * 70000)
    write(os.path.join(steam, "userdata/1001/config/localconfig.vdf"),
          f'"UserLocalConfigStore"\n{{\n\t"apps"\n\t{{\n\t\t"{GONE_GAME}"\n\t\t{{\n'
          f'\t\t\t"name"\t"Fallout 4"\n\t\t}}\n\t}}\n}}\n'.encode())
    write(os.path.join(home, ".config/lutris/games/hades-1650000000.yml"),
          b"game:\n  prefix: ~/Games/hades\n")
    for prefix in ["hades", "old-game"]:
        fixture.make_prefix(os.path.join(home, "Games", prefix))
        write(os.path.join(home, "Games", prefix, "system.reg"), b"WINE REGISTRY Version 2\n")
    write(os.path.join(home, ".cache/wine/wine-mono-7.4.0-x86.msi"), b"m" * 40000)
    write(os.path.join(home, ".cache/wine/wine-mono-8.1.0-x86.msi"), b"n" * 50000)
    write(os.path.join(home, ".cache/winetricks/vcrun2019/vc_redist.x64.exe"), b"v" * 9000)
    return home, steam


def run(binary, home, *args):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WINEPREFIX", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME")}
    env.update(HOME=home, LANGUAGE="zh_CN")
    done = subprocess.run([binary, *args], env=env, capture_output=True, text=True, timeout=120)
    return done


def body(binary, work):
    home, steam = make_home(work)
    gone = os.path.join(steam, "steamapps/compatdata", GONE_GAME)
    gone_cache = os.path.join(steam, "steamapps/shadercache", GONE_GAME)
    saves_before = snapshot(os.path.join(gone, SAVES))
    old_mono = os.path.join(home, ".cache/wine/wine-mono-7.4.0-x86.msi")
    kept = os.path.join(home, ".local/share/quillmoder/kept-saves", f"{GONE_GAME} Fallout 4")
    skip = [os.path.relpath(p, work) for p in (gone, gone_cache, old_mono)]
    before = snapshot(work, skip=skip)

    listed = run(binary, home, "--list-places")
    check(listed.returncode == 0, f"--list-places: {listed.returncode} {listed.stderr}")
    check(f"leftovers\t游戏与 Wine 残留\t{home}\t" in listed.stdout.splitlines(),
          f"--list-places lacks the leftovers place: {listed.stdout!r}")
    check(f"steam\tSteam：Fallout 4（已卸载）\t{gone}/pfx\tsteamuser" in listed.stdout.splitlines(),
          f"--list-places does not mark the uninstalled game: {listed.stdout!r}")

    scanned = run(binary, home, "--leftovers", "--scan", "--json")
    check(scanned.returncode == 0, f"--leftovers --scan: {scanned.returncode} {scanned.stderr}")
    rows = {row["path"]: row for row in json.loads(scanned.stdout)["rows"]}
    check(rows.get(gone, {}).get("ticked") is True and "Fallout 4" in rows[gone]["type"],
          f"no ticked row for the uninstalled game's prefix: {rows}")
    check(rows.get(os.path.join(gone, SAVES), {}).get("ticked") is False,
          f"the saves' own row is not there unticked: {rows}")
    check(rows.get(os.path.join(home, "Games/old-game"), {}).get("ticked") is False,
          "the Lutris prefix no game names is not an unticked row")
    check(not any("620" in path for path in rows), f"the installed game is listed: {list(rows)}")
    check(snapshot(work, skip=skip) == before, "a scan changed something")

    cleaned = run(binary, home, "--leftovers", "--clean", "--yes")
    check(cleaned.returncode == 0, f"--leftovers --clean: {cleaned.returncode}\n{cleaned.stdout}{cleaned.stderr}")
    check(not os.path.lexists(gone), "the uninstalled game's prefix is still there")
    check(not os.path.lexists(gone_cache), "the uninstalled game's shader cache is still there")
    check(not os.path.lexists(old_mono), "the old Mono installer is still there")
    check(snapshot(kept) == saves_before, "the kept saves differ from the game's saves")
    after = snapshot(work, skip=skip)
    kept_rel = os.path.relpath(kept, work)
    added = {rel for rel in after if rel not in before}
    check(all(os.fsdecode(rel).startswith(os.path.dirname(os.path.dirname(kept_rel))) for rel in added),
          f"something other than the kept saves appeared: {sorted(added)[:5]}")
    check({rel: entry for rel, entry in after.items() if rel in before} == before and
          all(rel in after for rel in before),
          "something that is no leftover changed (the installed game, the Lutris prefixes, "
          "winetricks' cache, the folder Wine's d: leads to)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    return e2e_test.run_in_temporary_folder("leftovers", lambda work: body(binary, work))


if __name__ == "__main__":
    sys.exit(main())
