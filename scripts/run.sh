#!/usr/bin/env bash
# Installs what is missing, makes a release build and starts Quillmoder on the
# user's display. It offers the places found to clean, $WINEPREFIX (else
# $HOME/.wine) first.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages "${BUILD_PACKAGES[@]}"
build_program
exec build/quillmoder
