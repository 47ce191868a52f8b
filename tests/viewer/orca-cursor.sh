#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# orca-cursor.sh BIN_DIR: what Orca speaks as cursor A moves in kx470-view. A file of 40
# records from the virtual logger; the plot has the focus when the window opens; Right puts
# cursor A on the first record, Right and Left move it. Each move is spoken with the record,
# its run time and the shown channels' values, which are checked against the file's own line.
# Then B (Set B Here) puts cursor B on A's record and Ctrl+Shift+Right moves B on: spoken with
# B's record and run time and each channel's B minus A, checked against the file's lines.
# The channels shown first are the volts that change in the file.
set -u
bin=$1
. "$(dirname "$0")/../support/orca-session.sh"
orca_session_start

file=$orca_dir/forty.csv
"$bin/kx470-cli" download --quiet --virtual=40 "$file" >/dev/null || orca_fail "no file from the virtual logger"
# field NAME RECORD: the value of the column NAME (the header's names, spaces trimmed) in
# record RECORD (from 1), as the file holds it
field() {
  awk -F, -v name="$1" -v record="$2" '
    NR == 1 { for (i = 1; i <= NF; i++) { h = $i; gsub(/^ +| +$/, "", h); if (h == name) col = i } }
    NR == record + 1 { print $col }' "$file"
}
# What is spoken first for a record: "Cursor A at record 2, run time 30602: "
said_of() {
  printf 'Cursor A at record %d, run time %s: ' "$1" "$(field runtime "$1")"
}

orca_program '^forty\.csv - KX470 Viewer$' "$bin/kx470-view" "$file"
orca_wait_for "Plot of " >/dev/null
status=0
for step in "Right 1" "Right 2" "Left 1"; do
  set -- $step
  orca_key "$1"
  line=$(orca_wait_for "$(said_of "$2")") || exit 1
  echo "$1: $line"
  # Then each shown channel with its value, as the file holds it: "dc1 volts 25.79 V, ..."
  values=$(printf '%s\n' "$line" | grep -o '[a-z0-9]* volts -\?[0-9.]* V')
  [ -n "$values" ] || { echo "FAIL: no channel's value was spoken for record $2"; status=1; }
  while read -r channel unit value _; do
    expected=$(LC_ALL=C printf '%.2f' "$(field "$channel $unit" "$2")")
    [ "$value" = "$expected" ] || { echo "FAIL: record $2: $channel $unit spoken $value, the file has $expected"; status=1; }
  done <<<"$values"
done
# B minus A in hundredths as the table writes it: "+0.26", "-0.08", "0.00"
difference() {
  awk -v a="$1" -v b="$2" 'BEGIN {
    d = int(sprintf("%.0f", b * 100)) - int(sprintf("%.0f", a * 100))
    s = d > 0 ? "+" : (d < 0 ? "-" : ""); if (d < 0) d = -d
    printf "%s%d.%02d", s, int(d / 100), d % 100 }'
}
orca_key b
orca_wait_for "Cursor B at record 1, run time $(field runtime 1)" >/dev/null || exit 1
orca_key ctrl+shift+Right
line=$(orca_wait_for "Cursor B at record 2, run time $(field runtime 2)") || exit 1
echo "ctrl+shift+Right: $line"
differences=$(printf '%s\n' "${line#*B minus A: }" | grep -o '[a-z0-9]* volts [-+]\?[0-9.]* V')
[ -n "$differences" ] || { echo "FAIL: no B minus A was spoken for cursor B"; status=1; }
while read -r channel unit value _; do
  expected=$(difference "$(field "$channel $unit" 1)" "$(field "$channel $unit" 2)")
  [ "$value" = "$expected" ] || { echo "FAIL: B minus A of $channel $unit spoken $value, the file gives $expected"; status=1; }
done <<<"$differences"
# The plot's accessible children go with the window, the accessibility bus still there.
orca_quit ctrl+q
exit $status
