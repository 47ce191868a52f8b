#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# kx470.exe under wine on an X server, as a user works it:
#   window-under-wine.sh KX470-EXE LINUX-CLI KX470-RC
# The window's frame holds the dialog units of its template (dialog font Tahoma 8, base units
# 6 x 13, as on Windows); a click on "Connect and Download" with the virtual logger opens Save As,
# where a name without extension is typed, and the file must be the Linux build's download byte
# for byte with ".csv" added; "About KX470..." in the window menu, F1 and the context menu open
# the About box.
# Needs DISPLAY, WINEPREFIX with wine's Tahoma and Marlett fonts, and xdotool and xwininfo.
set -euo pipefail
exe=$(realpath "$1")
linux=$(realpath "$2")
rc=$(realpath "$3")
work=$(mktemp -d)
cd "$work"
wine_pid=
cleanup() {
  [ -n "$wine_pid" ] && kill "$wine_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  xwininfo -root -tree | grep -E '^ +0x' | grep -v 'has no name' | sed 's/^/  /' >&2 || true
  exit 1
}
# "WIDTHxHEIGHT+X+Y" of the top-level window with that title, once it is there.
geometry_of() {
  local title=$1 found
  for _ in $(seq 100); do
    found=$(xwininfo -root -tree | awk -v t="\"$title\":" '$2 == t || index($0, " " t " ") { print $(NF-1); exit }')
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
  done
  return 1
}
gone() {
  for _ in $(seq 100); do
    xwininfo -root -tree | grep -q "\"$1\":" || return 0
    sleep 0.1
  done
  return 1
}
mul_div() { echo $(( ($1 * $2 * 2 + $3) / ($3 * 2) )); }  # a * b / c, halves away from zero (a, b >= 0)
# A control's rectangle in the template: x y width height.
units_of() { grep -E "^ +[A-Z]+ +\"$1\"," "$rc" | sed -E 's/.*"[^"]*", *[A-Z_]+, *([0-9]+), *([0-9]+), *([0-9]+), *([0-9]+).*/\1 \2 \3 \4/'; }
dialog_size() { grep -E "^$1 DIALOGEX" "$rc" | sed -E 's/.*DIALOGEX *[0-9]+, *[0-9]+, *([0-9]+), *([0-9]+).*/\1 \2/'; }
readonly base_x=6 base_y=13

"$linux" download --quiet --virtual=300 linux.csv >/dev/null
wine explorer /desktop=kx470,800x600 "$exe" --virtual=300 &
wine_pid=$!

frame=$(geometry_of KX470) || fail "the window did not open"
read -r fw fh fx fy <<<"$(echo "$frame" | sed -E 's/([0-9]+)x([0-9]+)\+(-?[0-9]+)\+(-?[0-9]+)/\1 \2 \3 \4/')"
read -r dw dh <<<"$(dialog_size IDD_KX470_DIALOG)"
cw=$(mul_div "$dw" $base_x 4)
ch=$(mul_div "$dh" $base_y 8)
border=$(( (fw - cw) / 2 ))
caption=$(( fh - ch - border ))
# A sizing border is a few pixels, a caption about twenty: anything else means other base units.
{ [ "$border" -ge 1 ] && [ "$border" -le 8 ] && [ "$caption" -ge 16 ] && [ "$caption" -le 40 ] &&
  [ $(( (fw - cw) % 2 )) -eq 0 ]; } ||
  fail "the window's frame ${fw}x${fh} does not hold ${dw}x${dh} dialog units as ${cw}x${ch} pixels"
cx=$(( fx + border ))
cy=$(( fy + caption ))

read -r bx by bw bh <<<"$(units_of 'Connect and Download')"
click_x=$(( cx + $(mul_div "$bx" $base_x 4) + $(mul_div "$bw" $base_x 4) / 2 ))
click_y=$(( cy + $(mul_div "$by" $base_y 8) + $(mul_div "$bh" $base_y 8) / 2 ))
xdotool mousemove "$click_x" "$click_y" click 1
geometry_of 'Save As' >/dev/null || fail "Save As did not open after a click on Connect and Download"
sleep 0.5
xdotool type --delay 10 "Z:${work//\//\\}\\window"
xdotool key Return
gone 'Save As' || fail "Save As did not close"
for _ in $(seq 100); do [ -f window.csv ] && break; sleep 0.1; done
[ -f window.csv ] || fail "no window.csv: $(ls -A | tr '\n' ' ')"
cmp window.csv linux.csv || fail "the window's file is not the Linux build's download"

# The window menu from the caption's icon; "About KX470..." is its last item.
xdotool mousemove $(( cx + 8 )) $(( fy + caption / 2 )) click 1
sleep 0.5
xdotool key Up Return
geometry_of 'About KX470' >/dev/null || fail "About KX470... in the window menu opened no About box"
xdotool key Return
gone 'About KX470' || fail "OK did not close the About box"
xdotool mousemove "$click_x" "$click_y"
xdotool key F1
geometry_of 'About KX470' >/dev/null || fail "F1 opened no About box"
xdotool key Return
gone 'About KX470' || fail "OK did not close the About box"
# The context menu, from a right click beside the controls: "About KX470..." alone.
xdotool mousemove $(( cx + 10 )) $(( cy + ch - 10 )) click 3
sleep 0.5
xdotool key Down Return
geometry_of 'About KX470' >/dev/null || fail "the context menu opened no About box"
xdotool key Return
gone 'About KX470' || fail "OK did not close the About box"
xdotool key Escape
gone KX470 || fail "Escape (Cancel) did not close the window"
wait "$wine_pid" || true
wine_pid=
echo "windows: kx470.exe under wine: ${dw}x${dh} dialog units as ${cw}x${ch} pixels, Connect and Download through Save As gave the Linux bytes, the About box from the window menu, F1 and the context menu"
