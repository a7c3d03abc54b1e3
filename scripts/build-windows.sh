#!/usr/bin/env bash
# Builds quillmoder.exe for 64-bit and 32-bit Windows (release trees
# build-win64/ and build-win32/) and packs it into dist/:
#   quillmoder-<version>-win64.zip and -win32.zip: the .exe, README.txt,
#   LICENSE.txt and NOTICES.txt (what the program contains, and its licences);
#   quillmoder-<version>-setup.exe: an NSIS installer carrying both .exe files,
#   which installs the one that fits the Windows it runs on.
# Every .exe packed, and the installer, must carry the icon and the version.
# Nothing is run under Wine: the rules encoder is the host's (lib.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

ensure_packages "${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"
build_host_encoder >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)  # project()'s
IFS=. read -r major minor patch tweak <<<"$version"
file_version=${major:-0}.${minor:-0}.${patch:-0}.${tweak:-0}  # the four numbers Windows wants
homepage=$(sed -n 's/^QM_HOMEPAGE:STRING=//p' build/CMakeCache.txt)

declare -A arch=([64]=x86_64 [32]=i686) format=([64]=pei-x86-64 [32]=pei-i386)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
# Windows line ends.
sed 's/$/\r/' share/windows/README.txt >"$stage/README.txt"
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
sed 's/$/\r/' share/NOTICES.txt >"$stage/NOTICES.txt"
mkdir -p dist

for bits in 64 32; do
  dir=build-win$bits
  configure_windows_tree "${arch[$bits]}" "$dir"
  if ! has_target "$dir" quillmoder; then
    echo "build-windows: the tree has no Windows quillmoder target (src/app/win32) yet, so there is no quillmoder.exe to pack" >&2
    exit 1
  fi
  echo "== quillmoder.exe for ${arch[$bits]}"
  cmake --build "$dir" --target quillmoder
  exe=$(find "$dir" -name quillmoder.exe -not -path '*/CMakeFiles/*' | head -n1)
  if [ -z "$exe" ] || ! objdump -f "$exe" | grep -q "file format ${format[$bits]}$"; then
    echo "build-windows: the build of $dir made no ${format[$bits]} quillmoder.exe" >&2
    exit 1
  fi
  scripts/check-system-dlls.sh "$exe"

  # The packed copy without its symbol table, which only a debugger reads.
  name=quillmoder-$version-win$bits
  mkdir "$stage/$name"
  "${arch[$bits]}-w64-mingw32-strip" -o "$stage/$name/quillmoder.exe" "$exe"
  scripts/check-resources.sh "$stage/$name/quillmoder.exe" "$version"
  cp "$stage/README.txt" "$stage/LICENSE.txt" "$stage/NOTICES.txt" "$stage/$name/"
  rm -f "dist/$name.zip"
  (cd "$stage" && zip -q -r "$name.zip" "$name")
  mv "$stage/$name.zip" dist/
done

# The icon of the program, made by its build, is the installer's too.
setup=dist/quillmoder-$version-setup.exe
makensis -V2 -WX -DVERSION="$version" -DFILE_VERSION="$file_version" -DICON="$PWD/build-win64/quillmoder.ico" \
  ${homepage:+-DURL="$homepage"} -DREADME="$stage/README.txt" \
  -DLICENSE="$stage/LICENSE.txt" -DNOTICES="$stage/NOTICES.txt" \
  -DWIN64_EXE="$stage/quillmoder-$version-win64/quillmoder.exe" \
  -DWIN32_EXE="$stage/quillmoder-$version-win32/quillmoder.exe" \
  -DOUTFILE="$PWD/$setup" share/windows/quillmoder.nsi
scripts/check-resources.sh "$setup" "$version"

echo "== dist/"
for bits in 64 32; do unzip -l "dist/quillmoder-$version-win$bits.zip"; done
ls -l dist/quillmoder-"$version"-*
