#!/usr/bin/env bash
# Builds quillmoder.exe for 64-bit and 32-bit Windows (release trees
# build-win64/ and build-win32/) and packs it into dist/:
#   quillmoder-<version>-win64.zip and -win32.zip: the .exe and README.txt;
#   quillmoder-<version>-setup.exe: an NSIS installer carrying both .exe files,
#   which installs the one that fits the Windows it runs on.
# Nothing is run under Wine: the rules encoder is the host's (lib.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages "${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"
version=$(sed -n 's/^project(Quillmoder VERSION \([^ )]*\).*/\1/p' CMakeLists.txt)
build_host_encoder >/dev/null

declare -A exe
for arch in x86_64 i686; do
  case $arch in x86_64) bits=64 ;; i686) bits=32 ;; esac
  dir=build-win$bits
  configure_windows_tree "$arch" "$dir"
  if ! has_target "$dir" quillmoder; then
    echo "build-windows: this tree has no quillmoder target for Windows (src/app/win32), so no quillmoder.exe to pack" >&2
    exit 1
  fi
  echo "== quillmoder.exe for $arch"
  cmake --build "$dir" --target quillmoder
  exe[$bits]=$(find "$dir" -name quillmoder.exe -not -path '*/CMakeFiles/*' | head -n1)
  if [ -z "${exe[$bits]}" ]; then
    echo "build-windows: the build of $dir made no quillmoder.exe" >&2
    exit 1
  fi
  scripts/check-system-dlls.sh "${exe[$bits]}"
done

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
sed 's/$/\r/' share/windows/README.txt >"$stage/README.txt"  # Windows line ends
mkdir -p dist
for bits in 64 32; do
  name=quillmoder-$version-win$bits
  mkdir "$stage/$name"
  cp "${exe[$bits]}" "$stage/$name/quillmoder.exe"
  cp "$stage/README.txt" "$stage/$name/"
  rm -f "dist/$name.zip"
  (cd "$stage" && zip -q -r "$name.zip" "$name")
  mv "$stage/$name.zip" dist/
done

makensis -V2 -WX -DVERSION="$version" -DWIN64_EXE="$PWD/${exe[64]}" -DWIN32_EXE="$PWD/${exe[32]}" \
  -DREADME="$stage/README.txt" -DOUTFILE="$PWD/dist/quillmoder-$version-setup.exe" \
  share/windows/quillmoder.nsi

echo "== dist/"
ls -l dist/quillmoder-"$version"-*
