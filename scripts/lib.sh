# Shared by the project's scripts: the Debian packages Quillmoder needs, an
# installer that adds only what is missing (one apt-get update, then install),
# and the configure and build steps.

# What configuring the tree needs, the program alone included: the tree also
# declares the test binaries (GoogleTest) and the end-to-end tests (Python);
# Qt's translation tools make the English interface; Qt's own Chinese texts
# come from its translations; CLI11 (header-only) reads the command line.
BUILD_PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev libqt6gui6 duktape-dev nettle-dev
                libgtest-dev libgmock-dev python3 fonts-wqy-microhei
                qt6-tools-dev qt6-l10n-tools qt6-translations-l10n ccache libcli11-dev)
# What the end-to-end tests add: a virtual display, clicks from outside, and
# screenshots (ImageMagick's import) when a window looks wrong; and what the
# package tests check with: cpack's dependency computation (dpkg-dev, file),
# the AppStream, desktop entry and manual page checkers.
TEST_PACKAGES=(xvfb xdotool imagemagick dpkg-dev file appstream desktop-file-utils man-db)
# What the test on a prefix made by Wine itself needs (tests/wine); where Wine
# cannot be installed, that test says so and is skipped.
WINE_PACKAGES=(wine64 wine)

ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
}

# Compilations go through ccache, keyed on paths relative to the checkout, so
# that a fresh clone or a second tree reuses what an earlier build compiled.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1

# configure_tree DIR [CMAKE ARGS...]: configures DIR with Ninja.
configure_tree() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    "$@" >/dev/null
}

# Makes the release build of the program alone in build/.
build_program() {
  configure_tree build -DCMAKE_BUILD_TYPE=Release
  cmake --build build --target quillmoder
}

# What the Windows build and its tests add: the mingw-w64 cross compilers,
# GoogleTest's source, CLI11's headers (the command line of both programs),
# Wine to run the tests, NSIS and zip for the packages, and rsvg-convert and
# ImageMagick to make the program's .ico from share/quillmoder.svg.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix googletest duktape-dev libcli11-dev wine64
                  nsis zip librsvg2-bin imagemagick)

# build_host_encoder: the rules encoder built for this machine in the release
# tree build/, in HOST_RULES_ENCODER. The Windows trees take it instead of
# running their own under an emulator: 32-bit Windows programs cannot run here,
# and the blob comes out the same (the x86_64 tree's tests check that).
build_host_encoder() {
  configure_tree build -DCMAKE_BUILD_TYPE=Release
  cmake --build build --target qm_make_rules_blob
  HOST_RULES_ENCODER=$PWD/build/tools/qm_make_rules_blob
}

# configure_windows_tree ARCH DIR: a release tree for x86_64 or i686 Windows,
# with the host encoder (build_host_encoder first).
configure_windows_tree() {
  configure_tree "$2" --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-w64-$1.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DQM_HOST_RULES_ENCODER="$HOST_RULES_ENCODER"
}

# has_target DIR NAME: whether the configured tree DIR declares target NAME.
has_target() {
  cmake --build "$1" --target help | grep -q "^$2:"
}

# start_wine: a Wine prefix of its own in a fresh temporary folder, with HOME
# and XDG_DATA_HOME there too (Wine's recycle bin is the desktop trash), a
# persistent wineserver (or ctest waits on Wine's helpers) and wineboot done.
# Stopped, and the folder removed, by stop_wine.
start_wine() {
  QM_WINE_HOME=$(mktemp -d "${TMPDIR:-/tmp}/quillmoder-wine-XXXXXX")
  export HOME=$QM_WINE_HOME WINEPREFIX=$QM_WINE_HOME/prefix XDG_DATA_HOME=$QM_WINE_HOME/share
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX" "$XDG_DATA_HOME"
  /usr/lib/wine/wineserver -p
  /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
}

stop_wine() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  rm -rf "$QM_WINE_HOME"
}
