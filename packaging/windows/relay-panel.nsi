; The Windows installer, made by scripts/package-windows.sh with Debian's
; nsis (makensis) from the same files as the zip. It shows the licences,
; then installs for the user who runs it, in
; %LOCALAPPDATA%\Programs\relay-panel, with no administrator right asked
; for: a Start menu entry, relayctl on the user's PATH, and an uninstaller
; listed in Windows's installed programs that takes all of it away again.
; Given on makensis's command line:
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
; Not the tool's name and version, which the footer shows by default.
BrandingText "relay-panel ${VERSION}"
VIProductVersion "${VERSION4}"
VIAddVersionKey "ProductName" "relay-panel"
VIAddVersionKey "FileDescription" "relay-panel ${VERSION} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright 2026 The relay-panel developers, MIT licence"

!include "MUI2.nsh"
; Modern UI sets Icon and UninstallIcon itself, to its own unless told.
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "PortugueseBR"
!insertmacro MUI_LANGUAGE "English"

!include "user-path.nsh"

; The zip's files, installed and removed by this one list.
!macro ReleaseFiles action
  !insertmacro ${action} "relay-panel.exe"
  !insertmacro ${action} "relayctl.exe"
  !insertmacro ${action} "relay-board-check.exe"
  !insertmacro ${action} "LEIA-ME.txt"
  !insertmacro ${action} "README.txt"
  !insertmacro ${action} "LICENSE.txt"
!macroend
!macro InstallFile name
  File "${STAGE}/${name}"
!macroend
!macro RemoveFile name
  Delete "$INSTDIR\${name}"
!macroend

LangString PathLeft ${LANG_PORTUGUESEBR} "O PATH do seu usuário é longo demais \
    para este instalador alterá-lo com segurança (ou não é um texto), e ficou \
    como estava: o relayctl não foi acrescentado a ele. Para usar o relayctl \
    em qualquer Prompt de Comando, acrescente esta pasta ao PATH à mão:$\r$\n$INSTDIR"
LangString PathLeft ${LANG_ENGLISH} "Your user PATH is too long for this \
    installer to change safely (or is not text), and was left as it was: \
    relayctl was not added to it. To run relayctl from any Command Prompt, \
    add this folder to your PATH by hand:$\r$\n$INSTDIR"
LangString PathKeptOnRemoval ${LANG_PORTUGUESEBR} "Não foi possível tirar \
    esta pasta do PATH do seu usuário, que ficou como estava; tire-a à mão:$\r$\n$INSTDIR"
LangString PathKeptOnRemoval ${LANG_ENGLISH} "This folder could not be taken \
    out of your user PATH, which was left as it was; take it out by hand:$\r$\n$INSTDIR"

Section "relay-panel"
  SetOutPath "$INSTDIR"
  !insertmacro ReleaseFiles InstallFile
  ; relay-board-check.exe's catalogues, one a language, where it looks for them.
  SetOutPath "$INSTDIR\share\locale\pt_BR\LC_MESSAGES"
  File "${STAGE}/share/locale/pt_BR/LC_MESSAGES/relay-board-check.mo"
  SetOutPath "$INSTDIR"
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
  Call AddFolderToPath
SectionEnd

; Only an entry this installer added is ever taken out: one the user had
; put there already (the folder chosen may be one of theirs) stays.
Function AddFolderToPath
  StrCpy $PathFolder $INSTDIR
  Call AddToUserPath
  Pop $0
  ${If} $0 == done
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "PathEntryAdded" 1
  ${ElseIf} $0 == left
    DetailPrint "$(PathLeft)"
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(PathLeft)" /SD IDOK
  ${EndIf}
FunctionEnd

Function un.RemoveFolderFromPath
  ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "PathEntryAdded"
  ${If} $0 = 1
    StrCpy $PathFolder $INSTDIR
    Call un.RemoveFromUserPath
    Pop $0
    ${If} $0 == left
      DetailPrint "$(PathKeptOnRemoval)"
      MessageBox MB_OK|MB_ICONEXCLAMATION "$(PathKeptOnRemoval)" /SD IDOK
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Call un.RemoveFolderFromPath
  Delete "$SMPROGRAMS\Painel de Relés.lnk"
  !insertmacro ReleaseFiles RemoveFile
  ; Only what was installed: the folders may hold more than this program's.
  Delete "$INSTDIR\share\locale\pt_BR\LC_MESSAGES\relay-board-check.mo"
  RMDir "$INSTDIR\share\locale\pt_BR\LC_MESSAGES"
  RMDir "$INSTDIR\share\locale\pt_BR"
  RMDir "$INSTDIR\share\locale"
  RMDir "$INSTDIR\share"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
