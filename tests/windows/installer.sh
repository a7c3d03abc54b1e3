#!/usr/bin/env bash
# The installer under wine64: built from share/windows/quillmoder.nsi as a
# 64-bit installer around the packed 64-bit program (the shipped one is a
# 32-bit program, which wine64 cannot run), then run silently in a fresh Wine
# prefix of its own. Checks the files it installs (the licence and the
# notices among them) and what "Apps" shows from the uninstall key; that
# neither the installer nor the uninstaller touches a copy that is running;
# and that the uninstaller then removes everything. Skipped when Xvfb or xdotool
# is missing.
# Usage: installer.sh dist/quillmoder-VERSION-win64.zip path/to/quillmoder.ico
set -euo pipefail
zip=$(realpath "$1")
icon=$(realpath "$2")
nsi=$(realpath "$(dirname "$0")/../../share/windows/quillmoder.nsi")
for tool in Xvfb xdotool makensis /usr/lib/wine/wine64; do
  if ! command -v "$tool" >/dev/null; then
    echo "== Windows installer test skipped: $tool is missing"
    exit 0
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quillmoder-setup-XXXXXX")
export HOME=$work WINEPREFIX=$work/prefix XDG_DATA_HOME=$work/share
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX" "$XDG_DATA_HOME"
xvfb_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  WINEPREFIX=$work/prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

name=$(basename "$zip" .zip)
version=${name#quillmoder-}
version=${version%-win64}
(cd "$work" && unzip -q "$zip")
packed=$work/$name
# x64.nsh decides at compile time in a 64-bit installer, which leaves the
# 32-bit branch unused: a warning, so no -WX here.
makensis -V1 -DTARGET=amd64-unicode -DVERSION="$version" -DFILE_VERSION=1.0.0.0 -DICON="$icon" \
  -DURL=https://example.invalid -DREADME="$packed/README.txt" -DLICENSE="$packed/LICENSE.txt" \
  -DNOTICES="$packed/NOTICES.txt" -DWIN64_EXE="$packed/quillmoder.exe" -DWIN32_EXE="$packed/quillmoder.exe" \
  -DOUTFILE="$work/setup.exe" "$nsi"

display=70
while [ -e /tmp/.X11-unix/X$display ] || [ -e /tmp/.X$display-lock ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=:$display
/usr/lib/wine/wineserver -p
/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1

folder='C:\Program Files\Quillmoder'
installed=$WINEPREFIX/drive_c/Program\ Files/Quillmoder
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillmoder'
/usr/lib/wine/wine64 "$work/setup.exe" /S "/D=$folder" || fail "the silent install exited with $?"
for file in quillmoder.exe README.txt LICENSE.txt NOTICES.txt uninstall.exe; do
  [ -f "$installed/$file" ] || fail "$file was not installed"
done
cmp -s "$installed/quillmoder.exe" "$packed/quillmoder.exe" || fail "the installed program is not the packed one"
grep -q "GNU GENERAL PUBLIC LICENSE" "$installed/LICENSE.txt" || fail "LICENSE.txt holds no licence"
grep -q "Duktape" "$installed/NOTICES.txt" || fail "NOTICES.txt names no Duktape"

/usr/lib/wine/wine64 reg query "$key" | tr -d '\r' >"$work/key.txt"
kilobytes=$(( ($(cat "$installed"/* | wc -c) + 1023) / 1024 ))
while read -r value type data; do
  grep -qE "^ +$value +$type +$(sed 's/[\\.]/\\&/g' <<<"$data")\$" "$work/key.txt" ||
    fail "the uninstall key has no $value $type $data: $(cat "$work/key.txt")"
done <<EXPECTED
DisplayName REG_SZ Quillmoder
DisplayVersion REG_SZ $version
Publisher REG_SZ The Quillmoder developers
EstimatedSize REG_DWORD $(printf '0x%x' "$kilobytes")
DisplayIcon REG_SZ $folder\\quillmoder.exe,0
URLInfoAbout REG_SZ https://example.invalid
NoModify REG_DWORD 0x1
NoRepair REG_DWORD 0x1
EXPECTED

# A running copy is neither replaced nor removed: the silent installer gives
# up (exit code 2) and the uninstaller leaves every file and the key.
/usr/lib/wine/wine64 "$folder\\quillmoder.exe" >/dev/null 2>&1 &
program_pid=$!
timeout 30 xdotool search --sync --onlyvisible --name Quillmoder >/dev/null || fail "the installed program shows no window"
touch -d 2000-01-01 "$installed/quillmoder.exe"
code=0
/usr/lib/wine/wine64 "$work/setup.exe" /S "/D=$folder" || code=$?
[ "$code" = 2 ] || fail "the installer did not give up on a running copy (exit code $code)"
[ "$(stat -c %Y "$installed/quillmoder.exe")" = "$(date -d 2000-01-01 +%s)" ] || fail "the installer replaced a running copy"
# "_?=" keeps the uninstaller in place and waits for it.
/usr/lib/wine/wine64 "$folder\\uninstall.exe" /S "_?=$folder" >/dev/null 2>&1 || true
sleep 3  # time for late deletions, as below
[ -f "$installed/README.txt" ] || fail "the uninstaller removed files of a running copy"
/usr/lib/wine/wine64 reg query "$key" >/dev/null 2>&1 || fail "the uninstaller removed the key of a running copy"

kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
program_pid=
/usr/lib/wine/wine64 "$folder\\uninstall.exe" /S "_?=$folder" >/dev/null 2>&1 || true
# Under Wine the uninstaller's last deletions may land just after it returns.
for _ in $(seq 50); do [ -e "$installed" ] || break; sleep 0.2; done
[ ! -e "$installed" ] || fail "the uninstaller left $(ls "$installed")"
! /usr/lib/wine/wine64 reg query "$key" >/dev/null 2>&1 || fail "the uninstaller left the uninstall key"
echo "== Windows installer: installs, lists itself in Apps, spares a running copy, uninstalls"
