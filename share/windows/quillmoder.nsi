; The Windows installer: one Setup.exe for 64-bit and 32-bit Windows that puts
; the matching quillmoder.exe into Program Files, with a Start-menu shortcut
; and an uninstaller listed among the system's programs.
;   makensis -DVERSION=... -DWIN64_EXE=... -DWIN32_EXE=... -DREADME=... -DOUTFILE=... quillmoder.nsi
Unicode true
SetCompressor /SOLID lzma
!include MUI2.nsh
!include x64.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillmoder"

Name "Quillmoder ${VERSION}"
OutFile "${OUTFILE}"
; The 64-bit Program Files on 64-bit Windows; the only one on 32-bit Windows.
InstallDir "$PROGRAMFILES64\Quillmoder"
RequestExecutionLevel admin

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

!macro UseNativeRegistry
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
!macroend

Function .onInit
  !insertmacro UseNativeRegistry
FunctionEnd

Function un.onInit
  !insertmacro UseNativeRegistry
FunctionEnd

Section
  SetShellVarContext all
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

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Quillmoder"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quillmoder.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes only what the installer put there: the folder goes only when empty,
; since the user may have chosen one that holds files of their own.
Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Quillmoder.lnk"
  Delete "$INSTDIR\quillmoder.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\NOTICES.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
