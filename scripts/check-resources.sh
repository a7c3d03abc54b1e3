#!/usr/bin/env bash
# check-resources.sh FILE.exe [VERSION]: fails unless the Windows program (or
# installer) carries an icon and a version resource, as `objdump -p` lists
# them; with VERSION, its version strings must also name that version.
set -euo pipefail
exe=$1
# The resource types at the top of the resource tree: the second column after
# "Type Table" at the first level of indentation.
types=$(objdump -p "$exe" | sed -n 's/^[0-9a-f]\{3\}   Entry: ID: 0x0*\([0-9a-f]*\),.*/\1/p')
status=0
for type in 3:icon e:icon-group 10:version; do
  if ! grep -qx "${type%%:*}" <<<"$types"; then
    echo "$exe has no ${type#*:} resource"
    status=1
  fi
done
if [ $status -eq 0 ] && [ $# -ge 2 ]; then
  strings=$(x86_64-w64-mingw32-windres -J coff -i "$exe" -O rc 2>/dev/null | grep 'VALUE "ProductVersion"' || true)
  if ! grep -q "\"$2\"" <<<"$strings"; then
    echo "$exe does not name version $2 in its version resource"
    status=1
  fi
fi
exit $status
