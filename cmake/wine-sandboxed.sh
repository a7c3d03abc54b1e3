#!/bin/sh
# Runs a Windows program of the build under wine64, but only in a Wine prefix
# of its own (scripts/lib.sh start_wine makes one in a temporary folder): the
# tests delete files, and the user's ~/.wine maps the machine's own folders.
if [ -z "${WINEPREFIX:-}" ] || [ "$(realpath -m "$WINEPREFIX")" = "$(realpath -m "$HOME/.wine")" ]; then
  echo "wine-sandboxed: set WINEPREFIX to a prefix made for the tests (scripts/lib.sh start_wine)" >&2
  exit 1
fi
exec /usr/lib/wine/wine64 "$@"
