; Per-user installer for Velmorane: needs no administrator rights, installs
; under %LOCALAPPDATA%\Programs and registers with Settings > Apps in HKCU.
; Built by make-package, which passes STAGE (identity.nsh, the icon and the
; files to install) and OUTFILE.
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "${STAGE}/identity.nsh"
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinMessages.nsh

!define EXE "velmorane.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${IDENTIFIER}"
; Where the program's launch-at-login switch keeps its entry.
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
!define WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define WEBVIEW2_URL "https://developer.microsoft.com/microsoft-edge/webview2/"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINST_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

!define MUI_ICON "${STAGE}/velmorane.ico"
!define MUI_UNICON "${STAGE}/velmorane.ico"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "Setup will install ${PRODUCT} ${VERSION} for your user account only; it needs no administrator rights.$\r$\n$\r$\nIf ${PRODUCT} is running, Setup will ask it to quit first. Your settings and tasks are kept.$\r$\n$\r$\n$_CLICK"
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT} now"
!define MUI_UNCONFIRMPAGE_TEXT_TOP "${PRODUCT} will be removed from your computer. Your settings and tasks stay in your roaming application data folder (${IDENTIFIER})."

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${PUBLISHER}, MIT Licence"

; Asks every running copy to quit, so that its files can be replaced or
; removed: each copy owns one hidden window of class VelmoraneHost and ends
; cleanly on WM_CLOSE. Aborts when a copy is still there after a few seconds
; and the user does not retry.
!macro DEFINE_CLOSE_RUNNING UN
Function ${UN}CloseRunning
  StrCpy $R9 0
  loop:
    FindWindow $R0 "VelmoraneHost"
    StrCmp $R0 0 done
    IntOp $R9 $R9 + 1
    IntCmp $R9 20 0 0 stuck
    System::Call 'user32::GetWindowThreadProcessId(p $R0, *i .R1)'
    ; SYNCHRONIZE, to wait for that process to go.
    System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i $R1) p .R2'
    SendMessage $R0 ${WM_CLOSE} 0 0 /TIMEOUT=3000
    StrCmp $R2 0 0 wait
      Sleep 500
      Goto loop
    wait:
    System::Call 'kernel32::WaitForSingleObject(p $R2, i 10000) i .R3'
    System::Call 'kernel32::CloseHandle(p $R2)'
    ; WAIT_OBJECT_0: that copy has ended; look for another.
    StrCmp $R3 0 loop stuck
  stuck:
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT} is still running and did not quit when asked.$\r$\n$\r$\nQuit it from its icon in the notification area (Quit ${PRODUCT}), then choose Retry." /SD IDCANCEL IDRETRY retry
    DetailPrint "${PRODUCT} is still running; it must be closed first."
    Abort "${PRODUCT} is still running; it must be closed first."
  retry:
    StrCpy $R9 0
    Goto loop
  done:
FunctionEnd
!macroend
!insertmacro DEFINE_CLOSE_RUNNING ""
!insertmacro DEFINE_CLOSE_RUNNING "un."

; Microsoft's documented check for the Evergreen WebView2 Runtime: a "pv"
; value that is neither empty nor 0.0.0.0 under the per-machine key (in
; WOW6432Node on 64-bit Windows) or the per-user key. Without it the program
; cannot show anything, but we install anyway and say where to get it.
!macro WEBVIEW2_FOUND_IN ROOT KEY
  ReadRegStr $0 ${ROOT} "${KEY}" "pv"
  ${If} $0 != ""
  ${AndIf} $0 != "0.0.0.0"
    Return
  ${EndIf}
!macroend
Function CheckWebView2
  !insertmacro WEBVIEW2_FOUND_IN HKLM "SOFTWARE\WOW6432Node\${WEBVIEW2_CLIENT}"
  !insertmacro WEBVIEW2_FOUND_IN HKCU "Software\${WEBVIEW2_CLIENT}"
  DetailPrint "The Microsoft Edge WebView2 Runtime is not installed; get it from ${WEBVIEW2_URL}"
  MessageBox MB_OK|MB_ICONINFORMATION "${PRODUCT} needs the Microsoft Edge WebView2 Runtime, which this computer does not have yet. Windows 11 and current versions of Windows 10 include it.$\r$\n$\r$\n${PRODUCT} has been installed all the same. Before you start it, install the Evergreen WebView2 Runtime from Microsoft:$\r$\n${WEBVIEW2_URL}" /SD IDOK
FunctionEnd

Section "${PRODUCT}"
  SectionIn RO
  Call CloseRunning

  SetOutPath "$INSTDIR"
  File "${STAGE}/files/${EXE}"
!if /FileExists "${STAGE}/files/WebView2Loader.dll"
  File "${STAGE}/files/WebView2Loader.dll"
!else
  ; This build links the loader in; drop one an earlier version left behind.
  Delete "$INSTDIR\WebView2Loader.dll"
!endif
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0 SW_SHOWNORMAL "" "${DESCRIPTION}"

  WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINST_KEY}" "URLInfoAbout" "${WEBSITE}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
  WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINST_KEY}" "EstimatedSize" $0

  Call CheckWebView2
SectionEnd

Section "Uninstall"
  Call un.CloseRunning

  Delete "$INSTDIR\${EXE}"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  ; The web view's profile (caches) is the program's own, kept apart from
  ; the user's data, which roams.
  RMDir /r "$LOCALAPPDATA\${IDENTIFIER}\WebView2"
  RMDir "$LOCALAPPDATA\${IDENTIFIER}"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"

  DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  DeleteRegValue HKCU "${APPROVED_KEY}" "${PRODUCT}"
  DeleteRegKey HKCU "${UNINST_KEY}"
  ; The settings and tasks in %APPDATA%\${IDENTIFIER} are the user's: kept.
SectionEnd
