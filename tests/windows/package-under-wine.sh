#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The package for Windows users:  package-under-wine.sh PACKAGE-FOLDER
# The zip holds the programs, the WinUSB INF file, the README and the licence; the installer
# puts them into Program Files with a Start menu entry and an entry under Installed apps, the
# installed kx470-cli.exe runs, and the uninstaller takes all of it away again.
set -euo pipefail
package=$(realpath "$1")
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
files=(LICENSE.txt README.txt kx470-cli.exe kx470-winusb.inf kx470.exe)

zip=$(compgen -G "$package/kx470-*-windows-x64.zip" | head -1)
[ -n "$zip" ] || fail "no zip in $package"
listed=$(cmake -E tar tf "$zip" | sed 's|^[^/]*/||' | grep -v '^$' | sort | tr '\n' ' ')
[ "$listed" = "${files[*]} " ] || fail "$zip holds '$listed'"

setup=$(compgen -G "$package/kx470-*-setup.exe" | head -1)
[ -n "$setup" ] || fail "no installer in $package"
drive_c=$WINEPREFIX/drive_c
installed="$drive_c/Program Files/KX470"
menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/KX470"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KX470'
# Until test succeeds, ten seconds at most (the uninstaller goes on from a copy of itself).
wait_for() {
  for _ in $(seq 100); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

wine "$setup" /S
for f in "${files[@]}" Uninstall.exe; do [ -f "$installed/$f" ] || fail "not installed: $f"; done
[ -f "$menu/KX470.lnk" ] || fail "no Start menu entry"
wine reg query "$key" /v UninstallString >/dev/null 2>&1 || fail "no entry under Installed apps"
version=$(wine 'C:\Program Files\KX470\kx470-cli.exe' --version | tr -d '\r')
[[ "$version" == "kx470-cli "* ]] || fail "the installed kx470-cli.exe says '$version'"

wine 'C:\Program Files\KX470\Uninstall.exe' /S
uninstalled() { [ ! -e "$installed" ] && [ ! -e "$menu" ] && ! wine reg query "$key" >/dev/null 2>&1; }
wait_for uninstalled || fail "left after uninstalling: $(ls -A "$installed" "$menu" 2>&1 | tr '\n' ' ')"
echo "windows: $(basename "$zip") ($(( $(stat -c %s "$zip") / 1024 )) KiB) and $(basename "$setup") ($(( $(stat -c %s "$setup") / 1024 )) KiB): installed, run and uninstalled under wine"
