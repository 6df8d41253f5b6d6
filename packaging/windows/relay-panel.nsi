; The Windows installer, made by scripts/package-windows.sh with Debian's
; nsis (makensis) from the same files as the zip. It installs for the user
; who runs it, in %LOCALAPPDATA%\Programs\relay-panel, with no administrator
; right asked for, a Start menu entry and an uninstaller listed in Windows's
; installed programs. Given on makensis's command line:
;   VERSION  the project's version      STAGE  the folder the zip is made of
;   VERSION4 the same in four numbers   OUTFILE the installer's path
;   ICON     relay-panel.ico
; 64-bit, as the programs are (and as wine64 alone runs).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define APP "relay-panel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"

Name "Painel de Relés (relay-panel) ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${APP}"
Icon "${ICON}"
UninstallIcon "${ICON}"
VIProductVersion "${VERSION4}"
VIAddVersionKey "ProductName" "relay-panel"
VIAddVersionKey "FileDescription" "relay-panel ${VERSION} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright 2026 The relay-panel developers, MIT licence"

!include "MUI2.nsh"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "PortugueseBR"
!insertmacro MUI_LANGUAGE "English"

Section "relay-panel"
  SetOutPath "$INSTDIR"
  File "${STAGE}/relay-panel.exe"
  File "${STAGE}/relayctl.exe"
  File "${STAGE}/LEIA-ME.txt"
  File "${STAGE}/README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Painel de Relés.lnk" "$INSTDIR\relay-panel.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Painel de Relés (relay-panel)"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The relay-panel developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\relay-panel.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\Painel de Relés.lnk"
  Delete "$INSTDIR\relay-panel.exe"
  Delete "$INSTDIR\relayctl.exe"
  Delete "$INSTDIR\LEIA-ME.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
