#!/usr/bin/env bash
# The Windows leg of the tests: cross-builds the libraries and the unit tests
# for 64-bit Windows with mingw-w64 and runs them with ctest under wine64, in
# a Wine prefix of their own in a temporary folder (never the user's ~/.wine).
# Also checks that every .exe needs no DLL but the system's, and builds (never
# runs) the 32-bit tree so that it keeps compiling, and packs both when the
# program is there (scripts/build-windows.sh, which checks that every .exe
# packed carries its icon and version), and installs and uninstalls the
# package under wine64 (tests/windows/installer.sh). Both trees embed the rules
# blob of the host's encoder; the x86_64 tests check that their own encoder,
# run under Wine, gives the same bytes. The program is also run end to end
# on a private display.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages "${BUILD_PACKAGES[@]}"
if ! ensure_packages "${WINDOWS_PACKAGES[@]}" || [ ! -x /usr/lib/wine/wine64 ]; then
  echo "== Windows leg skipped: mingw-w64 or Wine could not be installed"
  exit 0
fi

build_host_encoder >/dev/null
start_wine
trap stop_wine EXIT

# gtest_discover_tests runs the test programs at build time, under Wine too.
configure_windows_tree x86_64 build-win64
cmake --build build-win64

echo "== 32-bit Windows build (libraries and program, not run)"
configure_windows_tree i686 build-win32
win32_targets=(qm_clean qm_scan qm_rules)
has_target build-win32 quillmoder && win32_targets+=(quillmoder)
cmake --build build-win32 --target "${win32_targets[@]}"

echo "== Windows executables need only system DLLs"
find build-win64 build-win32 -name '*.exe' -not -path '*/CMakeFiles/*' -print0 | xargs -0 -n1 scripts/check-system-dlls.sh

# Both programs are built by now, so packing them costs seconds.
if has_target build-win64 quillmoder; then
  echo "== Windows packages"
  scripts/build-windows.sh
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
  tests/windows/installer.sh "dist/quillmoder-$version-win64.zip" build-win64/quillmoder.ico
fi

echo "== Windows unit tests under wine64"
log=$(mktemp)
# The window tests need a display: a private one where Xvfb is installed.
on_display=()
command -v xvfb-run >/dev/null && on_display=(xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp")
# Wine now and then fails to start a test process on a loaded machine (it
# ends in hundredths of a second with no output at all): a test that fails is
# run once more, and the log keeps the first failure.
(cd build-win64 && "${on_display[@]}" ctest --output-on-failure --repeat until-pass:2 -j"$(nproc)") | tee "$log"
echo "== Windows leg: $(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$log" | grep -Eo '[0-9]+$') tests run under wine64"
rm -f "$log"

echo "== Windows end to end: quillmoder.exe under wine64 on a display of its own"
tests/windows/end_to_end.sh build-win64/quillmoder.exe
