#!/usr/bin/env python3
"""The whole program as a real process under Xvfb, driven from outside.

Each case makes a fixture prefix in a temporary folder, starts the built
program on it (WINEPREFIX), clicks "开始搜寻", "清理所有垃圾" and "退出" at the
windows' fixed positions with xdotool, answers the question "确认清理" with
"清理" (its default button), and then checks the prefix: the junk is gone,
everything outside the junk folders is unchanged, and the process ended by
itself with exit code 0.

    e2e_test.py --binary build/quillmoder --case standard|hostile|places|safety|kept [--language en]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fixture  # noqa: E402

# Button centres in window coordinates (the windows' client areas).
START_BUTTON = (216, 40)
CLEAN_BUTTON = (540, 316)
RESULTS_EXIT_BUTTON = (76, 316)
# The question's title, in Chinese and in English: finding it by its English
# title shows that the English interface is on the screen.
QUESTION_TITLE = {False: "确认清理", True: "Confirm the clean"}
# Parts of the results window as (x, y, width, height).
RESULT_LIST = (16, 40, 584, 248)
PROGRESS_BAR = (152, 304, 312, 24)


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Xvfb:
    """A private X display for one case."""

    def __enter__(self):
        # A display number that another case's server has just given up can
        # lose its socket to that server's clean-up; such a display takes no
        # client, so a fresh server is started until one does.
        for _ in range(5):
            self.process, self.display = self.start()
            if self.reachable():
                return self
            self.__exit__()
        raise Failure("Xvfb started no display that takes clients")

    @staticmethod
    def start():
        # -noreset: a server resets when its last client leaves (the check
        # above is one), and a connection that arrives during the reset fails.
        read_fd, write_fd = os.pipe()
        process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        check(number, "Xvfb did not start")
        return process, ":" + number

    def reachable(self):
        return subprocess.run(["xdotool", "getdisplaygeometry"], env=dict(os.environ, DISPLAY=self.display),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=10)


def windows(display, title="Quillmoder"):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                           env=dict(os.environ, DISPLAY=display), capture_output=True, text=True)
    return [w for w in found.stdout.split() if w]


def wait_for_window(display, other_than=None, timeout=20):
    deadline = time.time() + timeout
    while time.time() < deadline:
        ids = [w for w in windows(display) if w != other_than]
        if ids:
            return ids[0]
        time.sleep(0.1)
    raise Failure("no Quillmoder window appeared")


def click(display, window, point):
    """Clicks at `point` in `window`; False when the window has gone meanwhile."""
    done = subprocess.run(["xdotool", "mousemove", "--window", window, str(point[0]),
                           str(point[1]), "click", "1"], env=dict(os.environ, DISPLAY=display),
                          stderr=subprocess.DEVNULL)
    return done.returncode == 0


def confirm_clean(display, results):
    """Clicks "清理所有垃圾" until the question "确认清理" is there, then answers
    it with Enter, which presses its default button "清理"."""
    deadline = time.time() + 20
    while time.time() < deadline:
        click(display, results, CLEAN_BUTTON)
        time.sleep(0.3)
        for question in windows(display, QUESTION_TITLE[os.environ.get("LANGUAGE", "")[:2] == "en"]):
            subprocess.run(["xdotool", "windowfocus", "--sync", question, "key", "Return"],
                           env=dict(os.environ, DISPLAY=display), stderr=subprocess.DEVNULL)
            return
    raise Failure("the question before the clean did not appear")


def start_scan(display, main):
    """Clicks "开始搜寻" until the results window is there (a window that has just
    appeared may not take the first click yet); returns the results window."""
    deadline = time.time() + 20
    while time.time() < deadline:
        click(display, main, START_BUTTON)
        try:
            return wait_for_window(display, other_than=main, timeout=2)
        except Failure:
            pass
    raise Failure("the results window did not appear")


def window_pixels(display, window):
    """The window as ImageMagick's import sees it: (width, rows of RGB bytes)."""
    shot = subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"],
                          env=dict(os.environ, DISPLAY=display), capture_output=True, check=True).stdout
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", shot)
    check(header, "import gave no picture")
    width = int(header.group(1))
    return width, shot[header.end():]


def count_pixels(pixels, area, colour):
    """How many pixels in `area` (x, y, width, height) `colour(r, g, b)` accepts."""
    width, data = pixels
    x, y, w, h = area
    found = 0
    for row in range(y, y + h):
        line = data[3 * (row * width + x):3 * (row * width + x + w)]
        found += sum(1 for i in range(0, len(line), 3) if colour(*line[i:i + 3]))
    return found


def bluish(r, g, b):  # the progress bar's fill
    return b > 150 and b > r + 60


def reddish(r, g, b):  # the text of a row whose items did not all go
    return r > 120 and g < 90 and b < 90


def run_program(binary, prefix, done, between_scan_and_clean=None, wrapper=(), after_clean=None):
    """Starts the program on `prefix` (through the `wrapper` command, when
    given), scans the categories ticked at first (system junk and browser junk),
    cleans the rows ticked at first, waits until `done()` holds, calls
    `after_clean(display, results window)` if given, and exits. Returns the
    exit code."""
    with Xvfb() as x:
        home = tempfile.mkdtemp(prefix="quillmoder-e2e-home-")
        env = dict(os.environ, DISPLAY=x.display, WINEPREFIX=prefix, WINEUSERNAME=fixture.USER,
                   HOME=home, QT_QPA_PLATFORM="xcb")
        env.pop("WAYLAND_DISPLAY", None)
        program = subprocess.Popen([*wrapper, binary], env=env)
        try:
            results = start_scan(x.display, wait_for_window(x.display))
            time.sleep(2.0)  # the fixture scans in milliseconds
            if between_scan_and_clean:
                between_scan_and_clean()
            confirm_clean(x.display, results)
            deadline = time.time() + 30
            while not done():
                check(time.time() < deadline, "the clean did not finish")
                check(program.poll() is None, "the program ended during the clean")
                time.sleep(0.2)
            time.sleep(0.5)
            if after_clean:
                after_clean(x.display, results)
            click(x.display, results, RESULTS_EXIT_BUTTON)
            try:
                return program.wait(timeout=10)
            except subprocess.TimeoutExpired:
                raise Failure("the program did not end after 退出")
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()
            shutil.rmtree(home, ignore_errors=True)


def gone(drive, rels):
    return all(not os.path.lexists(os.path.join(drive, rel)) for rel in rels)


def regular_files_below(folder):
    found = []
    for dirpath, _, filenames in os.walk(folder, followlinks=False):
        found += [os.path.join(dirpath, f) for f in filenames]
    return found


def case_standard(binary, work):
    prefix = os.path.join(work, "prefix")
    outside = os.path.join(work, "outside")
    drive = fixture.make_standard(prefix)
    fixture.write(os.path.join(outside, "keep.txt"), b"outside the prefix\n")
    os.symlink(outside, os.path.join(drive, fixture.LOCAL, "Temp", "link_outside"))
    # The recycle bin's row starts unticked: its files stay, as everything
    # outside the cleaned folders does.
    cleaned_roots = [root for root in fixture.JUNK_ROOTS if not root.startswith("$RECYCLE.BIN")]
    skip = cleaned_roots + fixture.JUNK_FILES
    before, outside_before = fixture.snapshot(drive, skip), fixture.snapshot(outside)

    junk = [rel for rel in fixture.JUNK_CONTENT if not rel.startswith("$RECYCLE.BIN")]
    code = run_program(binary, prefix, lambda: gone(drive, junk + fixture.JUNK_FILES))

    check(code == 0, f"exit code {code}")
    for root in cleaned_roots:
        folder = os.path.join(drive, root)
        check(os.path.isdir(folder), f"junk folder {root} itself was removed")
        check(not regular_files_below(folder), f"junk left in {root}: {regular_files_below(folder)}")
    check(not os.path.lexists(os.path.join(drive, fixture.LOCAL, "Temp", "link_outside")),
          "the link in the temp folder was not removed")
    check(fixture.snapshot(drive, skip) == before, "something outside the junk folders changed")
    check(fixture.snapshot(outside) == outside_before, "the folder outside the prefix changed")


def case_hostile(binary, work):
    prefix = os.path.join(work, "prefix")
    outside = os.path.join(work, "outside")
    drive = fixture.make_standard(prefix)
    vanishing, swapped = fixture.make_hostile(prefix, outside)
    temp = os.path.join(drive, fixture.LOCAL, "Temp")
    fixture.write(os.path.join(temp, "plain.tmp"), b"ordinary junk\n")
    skip = fixture.JUNK_ROOTS + fixture.JUNK_FILES
    before, outside_before = fixture.snapshot(drive, skip), fixture.snapshot(outside)

    def vanish_and_swap():
        for path in vanishing:
            os.remove(path)
        shutil.rmtree(swapped)
        os.symlink(os.path.join(outside, "keep"), swapped)

    code = run_program(binary, prefix, lambda: gone(temp, ["plain.tmp", "a.tmp"]), vanish_and_swap)

    check(code == 0, f"exit code {code}")
    check(fixture.snapshot(outside) == outside_before, "the folder outside the prefix changed")
    check(fixture.snapshot(drive, skip) == before, "something outside the junk folders changed")
    survivors = [b"pipe|C:\\windows", b"odd/.hidden.tmp", b"odd/.dotdir/inside.tmp", b"readonly.tmp",
                 b"odd/line\nbreak.tmp", b"odd/bad\xff\xfeutf8.tmp"]
    for name in survivors:
        check(os.path.lexists(os.path.join(os.fsencode(temp), name)), f"{name!r} was deleted")
    check(os.path.isdir(temp), "the temp folder itself was removed")


def bind_mount_wrapper(source, target):
    """A command that runs the program in a mount namespace of its own in which
    `source` is bind-mounted at `target`; empty when this machine allows none."""
    unshare = ["unshare", "--mount"] + ([] if os.geteuid() == 0 else ["--map-root-user"])
    script = 'mount --make-rprivate / && mount --bind "$0" "$1" && exec "$2"'
    probe = subprocess.run([*unshare, "sh", "-c", script, source, target, "true"],
                           stderr=subprocess.DEVNULL)
    return [*unshare, "sh", "-c", script, source, target] if probe.returncode == 0 else []


def make_deep_tree(top, levels):
    """A chain of `levels` folders named "d" with a file at the bottom, made
    through descriptors since no path can name its end."""
    os.makedirs(top)
    fd = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
    for _ in range(levels):
        os.mkdir("d", dir_fd=fd)
        below = os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = below
    bottom = os.open("bottom.tmp", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
    os.write(bottom, b"the end\n")
    os.close(bottom)
    os.close(fd)


def case_safety(binary, work):
    """A bind mount of the documents inside the temp folder, a second drive
    and a case-variant bin each with a filled bin, a 100,000-level tree, and
    half of 2,000 found files vanished between the scan and the clean. The
    tree lives in memory (/dev/shm) where there is one: a disk makes 100,000
    folders slow."""
    base = tempfile.mkdtemp(prefix="quillmoder-e2e-safety-", dir="/dev/shm") \
        if os.access("/dev/shm", os.W_OK) else work
    try:
        safety_in(binary, base)
    finally:
        subprocess.run(["rm", "-rf", "--one-file-system", base], stderr=subprocess.DEVNULL)


def safety_in(binary, base):
    prefix = os.path.join(base, "prefix")
    drive = fixture.make_standard(prefix)
    drive_d = os.path.join(prefix, "drive_d")
    os.symlink("../drive_d", os.path.join(prefix, "dosdevices", "d:"))
    bins = {"C:\\$Recycle.Bin\\S-1-5-21-1001": os.path.join(drive, "$Recycle.Bin/S-1-5-21-1001"),
            "D:\\$RECYCLE.BIN\\S-1-5-21-1000": os.path.join(drive_d, "$RECYCLE.BIN/S-1-5-21-1000")}
    for folder in bins.values():
        fixture.write(os.path.join(folder, "$RSAFE.txt"), b"deleted by the user\n" * 100)
    fixture.write(os.path.join(drive_d, "Data/keep.txt"), b"drive D\n")
    temp = os.path.join(drive, fixture.LOCAL, "Temp")
    documents = os.path.join(drive, "Users", fixture.USER, "Documents")
    mount_point = os.path.join(temp, "mnt")
    os.makedirs(mount_point)
    make_deep_tree(os.path.join(drive, "windows/Temp/deep"), 100000)
    vanishing = [os.path.join(temp, f"v{i:04}.tmp") for i in range(2000)]
    for path in vanishing:
        fixture.write(path, b"v" * 100)
    skip = fixture.JUNK_ROOTS + fixture.JUNK_FILES
    before = fixture.snapshot(drive, skip)
    bins_before = {path: fixture.snapshot(folder) for path, folder in bins.items()}
    drive_d_before = fixture.snapshot(drive_d)

    # Every drive's bin is listed, each per-user folder its own row.
    started = time.time()
    env = dict(os.environ, WINEPREFIX=prefix, WINEUSERNAME=fixture.USER, HOME=base)
    listed = subprocess.run([binary, "--scan"], env=env, capture_output=True, text=True, timeout=120)
    scan_seconds = time.time() - started
    for path in list(bins) + ["C:\\$RECYCLE.BIN\\S-1-5-21-1000"]:
        check(path in listed.stdout, f"the bin {path} is not listed:\n{listed.stdout}")

    wrapper = bind_mount_wrapper(documents, mount_point)
    if not wrapper:
        print("safety: bind mount part skipped: neither root nor a user namespace allows mounting")

    def vanish_half():
        time.sleep(max(0.0, 2 * scan_seconds - 2.0))  # until the scan has registered them
        for path in vanishing[::2]:
            os.remove(path)

    code = run_program(binary, prefix, lambda: gone(temp, [os.path.basename(p) for p in vanishing]),
                       vanish_half, wrapper)

    check(code == 0, f"exit code {code}")
    check(fixture.snapshot(drive, skip) == before, "something outside the junk folders changed")
    check(os.path.isdir(mount_point), "the mounted folder was removed")
    check(os.listdir(os.path.join(drive, "windows/Temp/deep")) == [],
          "the 100,000-level tree was not removed completely")
    for path, folder in bins.items():
        check(fixture.snapshot(folder) == bins_before[path], f"the unticked bin {path} changed")
    check(fixture.snapshot(drive_d) == drive_d_before, "drive D changed")


PLACE_BOX = (140, 164)


def case_places(binary, work):
    """Started as the desktop launcher starts it (HOME and the session's locale):
    the places of the home are listed, ~/.wine first; the user picks the Steam
    game's place in the drop-down and cleans it, and ~/.wine stays byte for byte."""
    home = os.path.join(work, "home")
    wine_drive, steam_drive = fixture.make_places_home(home)
    wine_before = fixture.snapshot(os.path.join(home, ".wine"))
    steam_before = fixture.snapshot(steam_drive, [fixture.STEAM_TEMP])

    listed = subprocess.run([binary, "--list-places"], env={"HOME": home}, capture_output=True, text=True)
    check(listed.returncode == 0, f"--list-places: exit code {listed.returncode}")
    pfx = os.path.dirname(steam_drive)
    expected = [f"wine\tWine\t{home}/.wine\t{fixture.USER}", f"steam\tSteam：Portal 2\t{pfx}\tsteamuser",
                f"leftovers\t游戏与 Wine 残留\t{home}\t"]
    check(listed.stdout.splitlines() == expected, f"--list-places printed {listed.stdout!r}")

    with Xvfb() as x:
        env = {"HOME": home, "LANG": "C.UTF-8", "DISPLAY": x.display, "QT_QPA_PLATFORM": "xcb"}
        program = subprocess.Popen([binary], env=env)
        try:
            main = wait_for_window(x.display)
            time.sleep(1.0)  # a window that has just appeared may not take the first click
            click(x.display, main, PLACE_BOX)
            time.sleep(0.5)
            subprocess.run(["xdotool", "key", "Down", "Return"], env=dict(os.environ, DISPLAY=x.display))
            time.sleep(0.5)
            results = start_scan(x.display, main)
            time.sleep(2.0)
            confirm_clean(x.display, results)
            deadline = time.time() + 30
            while regular_files_below(os.path.join(steam_drive, fixture.STEAM_TEMP)):
                check(time.time() < deadline, "the Steam place's junk was not cleaned")
                check(program.poll() is None, "the program ended during the clean")
                time.sleep(0.2)
            time.sleep(0.5)
            click(x.display, results, RESULTS_EXIT_BUTTON)
            code = program.wait(timeout=10)
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()

    check(code == 0, f"exit code {code}")
    check(fixture.snapshot(os.path.join(home, ".wine")) == wine_before, "~/.wine changed")
    check(fixture.snapshot(steam_drive, [fixture.STEAM_TEMP]) == steam_before,
          "something outside the Steam place's temp folder changed")
    check(os.path.isdir(os.path.join(steam_drive, fixture.STEAM_TEMP)), "the temp folder itself was removed")


def case_kept(binary, work):
    """A large read-only file in the temp folder stays: its row stays in the
    list, drawn in red with its reason, and the progress bar stops about half
    way, short of full."""
    prefix = os.path.join(work, "prefix")
    drive = fixture.make_standard(prefix)
    temp = os.path.join(drive, fixture.LOCAL, "Temp")
    readonly = os.path.join(temp, "readonly.tmp")
    fixture.write(readonly, b"r" * 700000)
    os.chmod(readonly, 0o444)
    seen = {}

    def look(display, results):
        pixels = window_pixels(display, results)
        x, y, w, h = PROGRESS_BAR
        seen["bar start"] = count_pixels(pixels, (x, y, w // 4, h), bluish)
        seen["bar end"] = count_pixels(pixels, (x + w - w // 5, y, w // 5, h), bluish)
        seen["kept row"] = count_pixels(pixels, RESULT_LIST, reddish)

    code = run_program(binary, prefix, lambda: gone(temp, ["a.tmp", "cab_123/data.bin"]),
                       after_clean=look)

    check(code == 0, f"exit code {code}")
    check(os.path.isfile(readonly), "the read-only file was deleted")
    check(seen["kept row"] > 20, f"no row is drawn as kept: {seen}")
    check(seen["bar start"] > 100 and seen["bar end"] == 0, f"the progress bar is not part way: {seen}")


def main():
    # The fixture homes' leftovers are looked for in their own ~/.cache, never the machine's.
    os.environ.pop("XDG_CACHE_HOME", None)
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--case", choices=["standard", "hostile", "places", "safety", "kept"], required=True)
    parser.add_argument("--language", help="LANGUAGE for the program, e.g. en for English")
    args = parser.parse_args()
    if args.language:
        os.environ["LANGUAGE"] = args.language
    case = {"standard": case_standard, "hostile": case_hostile, "places": case_places,
            "safety": case_safety, "kept": case_kept}[args.case]
    return run_in_temporary_folder(args.case, lambda work: case(os.path.abspath(args.binary), work))


def run_in_temporary_folder(name, body):
    """Runs body(work) in a fresh temporary folder, removed afterwards with
    whatever the body locked; says whether it passed and returns the exit code."""
    work = tempfile.mkdtemp(prefix="quillmoder-e2e-")
    try:
        body(work)
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        return 1
    finally:
        subprocess.run(["chmod", "-R", "u+rwx", work], stderr=subprocess.DEVNULL)
        shutil.rmtree(work, ignore_errors=True)
    print(f"{name}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
