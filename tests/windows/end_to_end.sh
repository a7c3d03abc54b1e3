#!/usr/bin/env bash
# End to end on Windows: quillmoder.exe under wine64 on a private Xvfb display,
# its command line first, then its windows,
# in a fresh Wine prefix whose only drive is its own C: (the z: drive, which
# maps the host's root, is removed before the program starts). Junk is made in
# the prefix's user temp and Windows temp; the test clicks "开始搜寻", then
# "清理所有垃圾", answers the question with Enter ("清理" is its default
# button), and checks that the junk went, the canaries stayed and the program
# exited with 0 after "退出". Skipped when Xvfb or xdotool is missing.
# Usage: end_to_end.sh path/to/quillmoder.exe [screenshot folder]
set -euo pipefail
exe=$(realpath "$1")
shots=${2:-}
for tool in Xvfb xdotool /usr/lib/wine/wine64; do
  if ! command -v "$tool" >/dev/null; then
    echo "== Windows end-to-end test skipped: $tool is missing"
    exit 0
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quillmoder-e2e-XXXXXX")
export HOME=$work WINEPREFIX=$work/prefix XDG_DATA_HOME=$work/share
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX" "$XDG_DATA_HOME"
xvfb_pid=
cleanup() {
  WINEPREFIX=$work/prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A display of our own: the first free number from 70.
display=70
while [ -e /tmp/.X11-unix/X$display ] || [ -e /tmp/.X$display-lock ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=:$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

/usr/lib/wine/wineserver -p
/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
# The program must reach nothing of the host: C: is the only drive left.
for device in "$WINEPREFIX"/dosdevices/*; do
  [ "$(basename "$device")" = c: ] || rm -f "$device"
done
[ "$(ls "$WINEPREFIX/dosdevices")" = c: ] || fail "the prefix maps more than C:"

drive_c=$WINEPREFIX/drive_c
user=$(ls "$drive_c/users" | grep -vx Public | head -n1)
user_temp=$drive_c/users/$user/AppData/Local/Temp
win_temp=$drive_c/windows/temp
mkdir -p "$user_temp/sub" "$win_temp" "$drive_c/users/Public/Documents"
head -c 4096 /dev/urandom >"$user_temp/junk1.tmp"
head -c 100 /dev/urandom >"$user_temp/sub/junk2.tmp"
head -c 2048 /dev/urandom >"$win_temp/junk3.log"
echo keep >"$drive_c/users/Public/Documents/canary.txt"
echo keep >"$drive_c/windows/canary.ini"

# The command line: answers and exit codes as on Linux; a scan that lists the
# junk and changes nothing. Wine's console writes CR LF line ends.
run() {
  local code=0
  /usr/lib/wine/wine64 "$exe" "$@" >"$work/out" 2>"$work/err" || code=$?
  tr -d '\r' <"$work/out" >"$work/out.txt"
  tr -d '\r' <"$work/err" >"$work/err.txt"
  echo "$code"
}
[ "$(run --version)" = 0 ] && [ "$(cat "$work/out.txt")" = "Quillmoder 1.0" ] || fail "--version: $(cat "$work/out.txt")"
[ "$(run --help)" = 0 ] || fail "--help did not exit with 0"
for option in --scan --clean --yes --json --category; do
  grep -q -- "$option" "$work/out.txt" || fail "--help does not mention $option"
done
for args in "--bogus" "--clean" "--scan --clean --yes" "--json" "--scan --category trash" "--scan --prefix $work" "--list-places"; do
  # shellcheck disable=SC2086
  [ "$(run $args)" = 2 ] || fail "$args: not refused with exit code 2"
  [ ! -s "$work/out.txt" ] || fail "$args: printed $(cat "$work/out.txt")"
  grep -q -- "--help\|Linux" "$work/err.txt" || fail "$args: $(cat "$work/err.txt")"
done
[ "$(run --scan --json)" = 0 ] || fail "--scan --json: $(cat "$work/err.txt")"
python3 - "$work/out.txt" <<'PY' || fail "--scan --json: $(cat "$work/out.txt")"
import json, sys
document = json.load(open(sys.argv[1], encoding="utf-8"))
paths = [row["path"] for row in document["rows"]]
assert document["total"]["bytes"] >= 4096 + 100 + 2048, document["total"]
assert any(path.lower().rstrip("\\").endswith("\\appdata\\local\\temp") for path in paths), paths
assert any(path.lower().rstrip("\\") == "c:\\windows\\temp" for path in paths), paths
PY
[ -e "$user_temp/junk1.tmp" ] && [ -e "$win_temp/junk3.log" ] || fail "--scan deleted something"
echo "== Windows command line: answers, exit codes and --scan --json as on Linux"

# Finds the window titled Quillmoder that shows `wanted` pixels of width.
window_of_width() {
  local wanted=$1 id
  for _ in $(seq 300); do
    for id in $(xdotool search --onlyvisible --name '^Quillmoder$' 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$id")"
      if [ "$WIDTH" -ge $((wanted - 20)) ] && [ "$WIDTH" -le $((wanted + 20)) ]; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}
# Clicks at client point (x, y) of the window: Wine's X window is the
# window's client area.
click() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + $2)) $((Y + $3)) click 1
}
shot() { [ -z "$shots" ] || import -window root "$shots/$1"; }

start=$(date +%s)
/usr/lib/wine/wine64 "$exe" &
program=$!
main=$(window_of_width 298) || fail "the main window did not open"
sleep 1
shot windows-main.png
click "$main" 216 40   # 开始搜寻
results=$(window_of_width 620) || fail "the results window did not open"
[ -z "$shots" ] || sleep 4  # the scan of a fresh prefix, for the picture
shot windows-results.png
# "清理所有垃圾" answers only once the scan is done, which takes seconds on a
# fresh prefix and longer on a loaded machine: click until the question (a
# window besides the program's two) opens.
question=
for _ in $(seq 60); do
  click "$results" 540 316   # 清理所有垃圾
  sleep 1
  question=$(xdotool search --onlyvisible --name . 2>/dev/null | grep -vx -e "$main" -e "$results" | head -n1) || true
  [ -n "$question" ] && break
done
[ -n "$question" ] || fail "the question before the clean did not open"
shot windows-question.png
xdotool key Return      # the question's default button: 清理
for _ in $(seq 300); do [ -e "$user_temp/junk1.tmp" ] || break; sleep 0.1; done
sleep 1
shot windows-cleaned.png
[ ! -e "$user_temp/junk1.tmp" ] || fail "the user temp junk is still there"
[ ! -e "$user_temp/sub/junk2.tmp" ] || fail "the junk in a user temp subfolder is still there"
[ ! -e "$win_temp/junk3.log" ] || fail "the Windows temp junk is still there"
[ -d "$user_temp" ] && [ -d "$win_temp" ] || fail "a temp folder itself went"
grep -q keep "$drive_c/users/Public/Documents/canary.txt" || fail "a canary went"
grep -q keep "$drive_c/windows/canary.ini" || fail "a canary went"
click "$results" 76 316   # 退出
for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program" 2>/dev/null && fail "the program did not exit"
wait "$program" || fail "exit code $?"

# A clean without a window: the junk made again goes, the canaries stay.
head -c 4096 /dev/urandom >"$user_temp/junk1.tmp"
head -c 2048 /dev/urandom >"$win_temp/junk3.log"
[ "$(run --clean --yes)" = 0 ] || fail "--clean --yes: $(cat "$work/out.txt" "$work/err.txt")"
[ ! -e "$user_temp/junk1.tmp" ] && [ ! -e "$win_temp/junk3.log" ] || fail "--clean --yes left the junk"
grep -q keep "$drive_c/users/Public/Documents/canary.txt" && grep -q keep "$drive_c/windows/canary.ini" ||
  fail "--clean --yes took a canary"
# Registry junk without a window: Run-dialog history put in with Wine's reg
# goes with --category registry after a backup in the program's folder, and
# --restore brings it back.
mru='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\RunMRU'
/usr/lib/wine/wine64 reg add "$mru" /v a /d 'notepad\1' /f >/dev/null 2>&1
/usr/lib/wine/wine64 reg add "$mru" /v MRUList /d a /f >/dev/null 2>&1
/usr/lib/wine/wine64 reg query "$mru" /v a >/dev/null 2>&1 || fail "reg add did not put in the RunMRU values"
[ "$(run --scan --json --category registry)" = 0 ] || fail "--scan --category registry: $(cat "$work/err.txt")"
grep -q 'RunMRU' "$work/out.txt" || fail "--scan --category registry: $(cat "$work/out.txt")"
[ "$(run --clean --yes --category registry)" = 0 ] || fail "--clean --category registry: $(cat "$work/out.txt" "$work/err.txt")"
/usr/lib/wine/wine64 reg query "$mru" /v a >/dev/null 2>&1 && fail "the RunMRU value is still there"
backups=$drive_c/users/$user/AppData/Local/Quillmoder/registry-backups
backup=$(ls "$backups"/*.reg 2>/dev/null | head -n1)
[ -n "$backup" ] || fail "no registry backup in $backups"
[ "$(run --restore "C:\\users\\$user\\AppData\\Local\\Quillmoder\\registry-backups\\$(basename "$backup")")" = 0 ] ||
  fail "--restore: $(cat "$work/err.txt")"
/usr/lib/wine/wine64 reg query "$mru" /v a >/dev/null 2>&1 || fail "--restore did not bring back the RunMRU value"
echo "== Windows registry: cleaned with a backup, restored with --restore"
echo "== Windows end-to-end test passed in $(($(date +%s) - start)) s"
