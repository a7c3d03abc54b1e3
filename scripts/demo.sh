#!/usr/bin/env bash
# Makes a sample home with two places full of junk in a temporary folder and starts
# Quillmoder on it, so a scan and a clean can be seen without touching real
# files. The sample is removed when the program ends.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages "${BUILD_PACKAGES[@]}"
build_program
sample=$(mktemp -d "${TMPDIR:-/tmp}/quillmoder-demo-XXXXXX")
trap 'chmod -R u+rwx "$sample" 2>/dev/null; rm -rf "$sample"' EXIT
python3 tests/e2e/fixture.py demo "$sample"
echo "Sample home: $sample (~/.wine of user alice, and a Steam game's prefix)"
# The sample is the home folder, so the drop-down offers only its places.
env -u WINEPREFIX -u WINEUSERNAME HOME="$sample" build/quillmoder
