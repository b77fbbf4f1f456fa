; The Windows installer: both programs, the virtual remote and the bundled configuration side by
; side in Program Files\Sonavista, a Start menu entry for the setup tool, the agent started at
; log-on, and an uninstaller. makensis gets VERSION (1.2.3), PROGRAMS (the folder with the three
; executables), CONFIG (the folder with config.ini and mapping.txt) and OUTPUT.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "x64.nsh"

!define PRODUCT "Sonavista"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTPUT}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Sonavista"
  SetOutPath "$INSTDIR"
  File "${PROGRAMS}/sonavista.exe"
  File "${PROGRAMS}/keyloom.exe"
  File "${PROGRAMS}/sonavista-remote.exe"
  ; The administrator's configuration: an upgrade keeps edited files.
  SetOutPath "$INSTDIR\config"
  SetOverwrite ifnewer
  File "${CONFIG}/config.ini"
  File "${CONFIG}/mapping.txt"
  SetOverwrite on

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Keyloom.lnk" "$INSTDIR\keyloom.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Sonavista.lnk" "$INSTDIR\sonavista.exe"
  WriteRegStr HKLM "${RUN_KEY}" "${PRODUCT}" '"$INSTDIR\sonavista.exe"'

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\sonavista.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  ; A running agent would keep its program file: Exit it as its menu does.
  ExecWait '"$INSTDIR\sonavista.exe" --quit'
  DeleteRegValue HKLM "${RUN_KEY}" "${PRODUCT}"
  Delete "$SMPROGRAMS\${PRODUCT}\Keyloom.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Sonavista.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  Delete "$INSTDIR\sonavista.exe"
  Delete "$INSTDIR\keyloom.exe"
  Delete "$INSTDIR\sonavista-remote.exe"
  Delete "$INSTDIR\config\config.ini"
  Delete "$INSTDIR\config\mapping.txt"
  ; device.txt is written by the setup tool; the user's own copy in their profile stays.
  Delete "$INSTDIR\config\device.txt"
  RMDir "$INSTDIR\config"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
