; The Windows installer: one Setup.exe for 64-bit and 32-bit Windows that puts
; the matching quillmoder.exe into Program Files, with a Start-menu shortcut
; and an uninstaller listed among the system's programs ("Apps") with its
; version, publisher, size and icon.
;   makensis -DVERSION=1.0 -DFILE_VERSION=1.0.0.0 -DICON=... -DWIN64_EXE=... -DWIN32_EXE=...
;            -DREADME=... -DLICENSE=... -DNOTICES=... -DOUTFILE=... [-DURL=...] [-DTARGET=...] quillmoder.nsi
Unicode true
; The installer shipped is a 32-bit program, which every Windows runs; the
; tests build a 64-bit one (TARGET=amd64-unicode) to run it under wine64.
!ifdef TARGET
  Target ${TARGET}
!endif
SetCompressor /SOLID lzma
!include MUI2.nsh
!include x64.nsh
!include FileFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillmoder"
!define PUBLISHER "The Quillmoder developers"

Name "Quillmoder ${VERSION}"
OutFile "${OUTFILE}"
; The 64-bit Program Files on 64-bit Windows; the only one on 32-bit Windows.
InstallDir "$PROGRAMFILES64\Quillmoder"
RequestExecutionLevel admin

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; The installer runs as administrator; the program is started by Explorer, so
; that it runs with the user's own rights, as it does from the Start menu.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; Chinese first: the language of Chinese Windows and the fallback; English for the rest.
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

LangString RunningText ${LANG_SIMPCHINESE} \
  "Quillmoder 正在运行（$INSTDIR\quillmoder.exe），无法替换或删除它。$\r$\n请先关闭 Quillmoder，再点“重试”；点“取消”则不做任何更改。"
LangString RunningText ${LANG_ENGLISH} \
  "Quillmoder is running ($INSTDIR\quillmoder.exe) and cannot be replaced or removed.$\r$\nClose Quillmoder, then choose Retry; Cancel changes nothing."

VIProductVersion "${FILE_VERSION}"
VIFileVersion "${FILE_VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Quillmoder"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Quillmoder ${VERSION} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright (C) ${PUBLISHER}. GPL-3.0-or-later"

!macro UseNativeRegistry
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
!macroend

; Waits until no copy of the program runs from the installation folder, or
; gives up without a change: a program that runs cannot be opened for
; writing, so its file can be neither replaced nor deleted.
!macro RefuseRunningCopy un
Function ${un}RefuseRunningCopy
  retry:
  IfFileExists "$INSTDIR\quillmoder.exe" 0 free
  ClearErrors
  FileOpen $0 "$INSTDIR\quillmoder.exe" a
  IfErrors running
  FileClose $0
  free:
  Return
  running:
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(RunningText)" /SD IDCANCEL IDRETRY retry
  Abort
FunctionEnd
!macroend
!insertmacro RefuseRunningCopy ""
!insertmacro RefuseRunningCopy "un."

; Bytes of one file the installer wrote, added to $0.
!macro AddFileSize name
  ${GetSize} "$INSTDIR" "/M=${name} /S=0B /G=0" $1 $2 $3
  IntOp $0 $0 + $1
!macroend

Function .onInit
  !insertmacro UseNativeRegistry
FunctionEnd

Function un.onInit
  !insertmacro UseNativeRegistry
FunctionEnd

Function StartProgram
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\quillmoder.exe"'
FunctionEnd

Section
  SetShellVarContext all
  Call RefuseRunningCopy
  SetOutPath "$INSTDIR"
  ${If} ${RunningX64}
    File "/oname=quillmoder.exe" "${WIN64_EXE}"
  ${Else}
    File "/oname=quillmoder.exe" "${WIN32_EXE}"
  ${EndIf}
  File "/oname=README.txt" "${README}"
  File "/oname=LICENSE.txt" "${LICENSE}"
  File "/oname=NOTICES.txt" "${NOTICES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Quillmoder.lnk" "$INSTDIR\quillmoder.exe"

  ; Only what the installer wrote counts: the folder may hold other files.
  StrCpy $0 0
  !insertmacro AddFileSize quillmoder.exe
  !insertmacro AddFileSize README.txt
  !insertmacro AddFileSize LICENSE.txt
  !insertmacro AddFileSize NOTICES.txt
  !insertmacro AddFileSize uninstall.exe
  IntOp $0 $0 + 1023
  IntOp $0 $0 / 1024

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Quillmoder"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quillmoder.exe,0"
  !ifdef URL
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${URL}"
  !endif
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes only what the installer put there: the folder goes only when empty,
; since the user may have chosen one that holds files of their own.
Section "Uninstall"
  SetShellVarContext all
  Call un.RefuseRunningCopy
  Delete "$SMPROGRAMS\Quillmoder.lnk"
  Delete "$INSTDIR\quillmoder.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\NOTICES.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
