#!/usr/bin/env bash
# The Windows leg of the tests: cross-builds the libraries and the unit tests
# for 64-bit Windows with mingw-w64 and runs them with ctest under wine64, in
# a Wine prefix of their own in a temporary folder (never the user's ~/.wine).
# Also checks that every .exe needs no DLL but the system's.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

if ! ensure_packages "${WINDOWS_PACKAGES[@]}" || [ ! -x /usr/lib/wine/wine64 ]; then
  echo "== Windows leg skipped: mingw-w64 or Wine could not be installed"
  exit 0
fi

start_wine
trap stop_wine EXIT

# gtest_discover_tests runs the test programs at build time, under Wine too.
configure_tree build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
cmake --build build-win64

echo "== Windows executables need only system DLLs"
find build-win64 -name '*.exe' -not -path '*/CMakeFiles/*' -print0 | xargs -0 -n1 scripts/check-system-dlls.sh

echo "== Windows unit tests under wine64"
log=$(mktemp)
(cd build-win64 && ctest --output-on-failure -j"$(nproc)") | tee "$log"
echo "== Windows leg: $(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$log" | grep -Eo '[0-9]+$') tests run under wine64"
rm -f "$log"
