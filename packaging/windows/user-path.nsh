; The user's own PATH: HKCU\Environment's Path, which Windows appends to the
; machine's PATH for every program started after a change. Changing it asks
; for no administrator right. Entries are separated by ";" and compared
; without case; %VARIABLES% in them stay as written, and the value keeps
; its type (REG_SZ or REG_EXPAND_SZ).
;
; NSIS strings hold NSIS_MAX_STRLEN characters, and ReadRegStr reads a
; longer value as empty: a PATH that cannot be held whole, before or after
; the change, is left as it is, never written back short.
;
; AddToUserPath and un.RemoveFromUserPath take PathFolder and return on the
; stack "done", "already" (added: it was there; removed: it was not), or
; "left" (not changed: too long, not a string, or not writable).

!include "LogicLib.nsh"
!include "WinCore.nsh"  ; REG_SZ, ERROR_FILE_NOT_FOUND, WM_SETTINGCHANGE

; RegGetValue's RRF_RT_ANY | RRF_NOEXPAND: the type and size as stored.
!define PATH_QUERY_FLAGS 0x1000ffff
; A value ReadRegStr reads whole: its buffer less one character, so that a
; value stored without its ending NUL is not cut short either.
!define /math PATH_READABLE_CHARS ${NSIS_MAX_STRLEN} - 1
!define /math PATH_READABLE_BYTES ${PATH_READABLE_CHARS} * ${NSIS_CHAR_SIZE}

Var PathFolder  ; the folder to add or to take out
Var PathText    ; the Path's value
Var PathType    ; its type; that of a new value when there was none
Var PathKept    ; PathText without PathFolder's entries
Var PathFound   ; how many of its entries name PathFolder

!macro UserPathFunctions un
; PathText and PathType; returns "read", "absent", or "left".
Function ${un}ReadUserPath
  Push $0
  Push $1
  Push $2
  StrCpy $PathText ""
  StrCpy $PathType ${REG_EXPAND_SZ}
  System::Call 'advapi32::RegGetValueW(p ${HKEY_CURRENT_USER}, w "Environment", \
      w "Path", i ${PATH_QUERY_FLAGS}, *i .r1, p 0, *i .r2) i .r0'
  ${If} $0 = ${ERROR_FILE_NOT_FOUND}
    StrCpy $0 absent
  ${ElseIf} $0 <> 0
    StrCpy $0 left
  ${ElseIf} $1 <> ${REG_SZ}
  ${AndIf} $1 <> ${REG_EXPAND_SZ}
    StrCpy $0 left
  ${ElseIf} $2 > ${PATH_READABLE_BYTES}
    StrCpy $0 left
  ${Else}
    StrCpy $PathType $1
    ClearErrors
    ReadRegStr $PathText HKCU "Environment" "Path"
    StrCpy $0 read
    ${IfThen} ${Errors} ${|} StrCpy $0 left ${|}
  ${EndIf}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; The entry on the stack as a folder is compared: without one trailing "\".
Function ${un}FolderOfEntry
  Exch $0
  Push $1
  StrCpy $1 $0 "" -1
  ${IfThen} $1 == "\" ${|} StrCpy $0 $0 -1 ${|}
  Pop $1
  Exch $0
FunctionEnd

; PathKept and PathFound from PathText. Every other entry stays as it was,
; empty ones too, so that taking out what was added gives back the value
; as it was before.
Function ${un}SplitOutFolder
  Push $0  ; what is left to read
  Push $1  ; the length of its first entry
  Push $2  ; the character after that entry
  Push $3  ; the entry
  Push $4  ; the folder, as compared
  Push $5  ; how many entries are kept
  Push $PathFolder
  Call ${un}FolderOfEntry
  Pop $4
  StrCpy $0 $PathText
  StrCpy $PathKept ""
  StrCpy $PathFound 0
  StrCpy $5 0
  ${Do}
    StrCpy $1 0
    ${Do}
      StrCpy $2 $0 1 $1
      ${IfThen} $2 == ";" ${|} ${ExitDo} ${|}
      ${IfThen} $2 == "" ${|} ${ExitDo} ${|}
      IntOp $1 $1 + 1
    ${Loop}
    StrCpy $3 $0 $1
    IntOp $1 $1 + 1
    StrCpy $0 $0 "" $1
    Push $3
    Call ${un}FolderOfEntry
    Pop $1
    ${If} $1 == $4
      IntOp $PathFound $PathFound + 1
    ${Else}
      ${IfThen} $5 > 0 ${|} StrCpy $PathKept "$PathKept;" ${|}
      StrCpy $PathKept "$PathKept$3"
      IntOp $5 $5 + 1
    ${EndIf}
  ${LoopUntil} $2 == ""
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Writes PathText as PathType (an empty Path goes), then tells the running
; programs, Explorer among them, so that what they start next sees it.
; Returns "done" or "left".
Function ${un}WriteUserPath
  Push $0
  ClearErrors
  ${If} $PathText == ""
    DeleteRegValue HKCU "Environment" "Path"
  ${ElseIf} $PathType = ${REG_SZ}
    WriteRegStr HKCU "Environment" "Path" $PathText
  ${Else}
    WriteRegExpandStr HKCU "Environment" "Path" $PathText
  ${EndIf}
  StrCpy $0 done
  ${IfThen} ${Errors} ${|} StrCpy $0 left ${|}
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
  Exch $0
FunctionEnd
!macroend

!insertmacro UserPathFunctions ""
!insertmacro UserPathFunctions "un."

; Appends PathFolder after a ";", or before one when the value ends with
; one (as Windows's own user PATH does), so that either way taking it out
; gives the value back as it was. The new value must stay readable whole,
; or the uninstaller could not take the folder out again.
Function AddToUserPath
  Push $0
  Push $1
  Call ReadUserPath
  Pop $0
  ${If} $0 != left
    Call SplitOutFolder
    StrLen $0 $PathText
    StrLen $1 $PathFolder
    ${IfThen} $0 > 0 ${|} IntOp $1 $1 + 1 ${|}  ; the ";"
    IntOp $1 $1 + $0  ; the new length
    StrCpy $0 $PathText "" -1
    ${If} $PathFound > 0
      StrCpy $0 already
    ${ElseIf} $1 >= ${PATH_READABLE_CHARS}
      StrCpy $0 left
    ${Else}
      ${If} $PathText == ""
        StrCpy $PathText $PathFolder
      ${ElseIf} $0 == ";"
        StrCpy $PathText "$PathText$PathFolder;"
      ${Else}
        StrCpy $PathText "$PathText;$PathFolder"
      ${EndIf}
      Call WriteUserPath
      Pop $0
    ${EndIf}
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd

; Takes out every entry that names PathFolder.
Function un.RemoveFromUserPath
  Push $0
  Call un.ReadUserPath
  Pop $0
  ${If} $0 == absent
    StrCpy $0 already
  ${ElseIf} $0 == read
    Call un.SplitOutFolder
    ${If} $PathFound = 0
      StrCpy $0 already
    ${Else}
      StrCpy $PathText $PathKept
      Call un.WriteUserPath
      Pop $0
    ${EndIf}
  ${EndIf}
  Exch $0
FunctionEnd
