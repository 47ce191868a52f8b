; SPDX-License-Identifier: GPL-3.0-or-later
; The Windows installer: the programs into Program Files, a Start menu entry, an uninstaller and
; its entry under Installed apps. makensis -DVERSION=... -DSTAGE=folder -DOUTFILE=setup.exe
; A 64-bit installer for 64-bit programs (and one that wine64 runs in CI).
Target amd64-unicode
SetCompressor /SOLID lzma

Name "KX470"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\KX470"
RequestExecutionLevel admin
VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "KX470"
VIAddVersionKey "FileDescription" "KX470 setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "GPL-3.0-or-later"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KX470"

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles
LicenseData "${STAGE}/LICENSE.txt"

Section "KX470"
  SetRegView 64
  SetOutPath "$INSTDIR"
  File "${STAGE}/kx470.exe"
  File "${STAGE}/kx470-cli.exe"
  File "${STAGE}/kx470-winusb.inf"
  File "${STAGE}/README.txt"
  File "${STAGE}/LICENSE.txt"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\KX470"
  CreateShortcut "$SMPROGRAMS\KX470\KX470.lnk" "$INSTDIR\kx470.exe"
  CreateShortcut "$SMPROGRAMS\KX470\KX470 (virtual logger).lnk" "$INSTDIR\kx470.exe" "--virtual"
  CreateShortcut "$SMPROGRAMS\KX470\Uninstall KX470.lnk" "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "KX470"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kx470.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetRegView 64
  Delete "$INSTDIR\kx470.exe"
  Delete "$INSTDIR\kx470-cli.exe"
  Delete "$INSTDIR\kx470-winusb.inf"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  SetShellVarContext all
  Delete "$SMPROGRAMS\KX470\KX470.lnk"
  Delete "$SMPROGRAMS\KX470\KX470 (virtual logger).lnk"
  Delete "$SMPROGRAMS\KX470\Uninstall KX470.lnk"
  RMDir "$SMPROGRAMS\KX470"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
