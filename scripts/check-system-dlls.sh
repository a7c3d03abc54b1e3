#!/usr/bin/env bash
# check-system-dlls.sh FILE.exe: fails when the Windows program imports a DLL
# that is not part of Windows itself, i.e. one that would have to ship beside it.
set -euo pipefail
system='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comctl32|comdlg32|uxtheme|shlwapi|'
system+='ntdll|msvcrt|ws2_32|crypt32|bcrypt|dwmapi|imm32|version|api-ms-win-.*)\.dll$'
status=0
while read -r dll; do
  if ! [[ ${dll,,} =~ $system ]]; then
    echo "$1 needs $dll, which is no system DLL"
    status=1
  fi
done < <(objdump -p "$1" | sed -n 's/^\s*DLL Name: //p')
exit $status
