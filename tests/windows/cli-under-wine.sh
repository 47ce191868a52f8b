#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# kx470-cli.exe under wine against the Linux build of the same source:
#   cli-under-wine.sh WINDOWS-EXE LINUX-PROGRAM
# The files must be the Linux build's byte for byte: 300 records and a full logger, into a new
# file, over an existing one with --force (and not without), along a path with backslashes and
# a drive letter, under a Cyrillic and CJK name, and on standard output; a failure is worded as
# on Linux; watch finds a folder of such a name and ends its wait; Ctrl+C ends the download
# cleanly, and in a program that leaves it to the file writer, the writer removes its file. Needs WINEPREFIX (and a
# running wineserver helps).
set -euo pipefail
win=$(realpath "$1")
linux=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# The folder holds exactly these names: no temporary file left over.
only() {
  local listed
  listed=$(ls -A | sort | tr '\n' ' ')
  [ "$listed" = "$* " ] || fail "the folder holds '$listed', expected '$* '"
}
winpath() { printf 'Z:%s' "${1//\//\\}"; }

"$linux" download --quiet --virtual=300 linux-300.csv >/dev/null
wine "$win" download --quiet --virtual=300 windows-300.csv >/dev/null
cmp linux-300.csv windows-300.csv || fail "--virtual=300: the Windows build wrote other bytes"

# A full logger, 1,026 pauses: the download's time on both.
t0=$(date +%s.%N)
"$linux" download --quiet --virtual=65535 linux-full.csv >/dev/null
t1=$(date +%s.%N)
wine "$win" download --quiet --virtual=65535 windows-full.csv >/dev/null
t2=$(date +%s.%N)
cmp linux-full.csv windows-full.csv || fail "--virtual=65535: the Windows build wrote other bytes"
awk -v a="$t0" -v b="$t1" -v c="$t2" 'BEGIN { printf "windows: a full logger took %.2f s under wine, %.2f s on Linux\n", c - b, b - a }'
rm linux-full.csv windows-full.csv

echo earlier >existing.csv
status=0
wine "$win" download --quiet --virtual=300 existing.csv 2>err.txt || status=$?
[ "$status" -eq 2 ] || fail "an existing file without --force: exit $status, expected 2"
grep -q '^existing.csv exists; give --force to replace it' err.txt || fail "without --force: $(cat err.txt)"
[ "$(cat existing.csv)" = earlier ] || fail "an existing file was changed without --force"
wine "$win" download --quiet --force --virtual=300 existing.csv >/dev/null
cmp existing.csv linux-300.csv || fail "--force did not replace the file with the download"

mkdir -p 'sub/dir'
wine "$win" download --quiet --virtual=300 'sub\dir\backslash.csv' >/dev/null
cmp sub/dir/backslash.csv linux-300.csv || fail "a path with backslashes"
wine "$win" download --quiet --virtual=300 "$(winpath "$work/sub")\\drive.csv" >/dev/null
cmp sub/drive.csv linux-300.csv || fail "a path with a drive letter"

name='Дом-温度.csv'
wine "$win" download --quiet --virtual=300 "$name" >out.txt
[ -f "$name" ] || fail "the Cyrillic and CJK name became $(ls -A | tr '\n' ' ')"
cmp "$name" linux-300.csv || fail "the file with the Cyrillic and CJK name"
grep -q '^300 Records Written$' out.txt || fail "the report: $(cat out.txt)"

wine "$win" download --quiet --virtual=300 - >stdout.csv 2>err.txt
cmp stdout.csv linux-300.csv || fail "CSV on standard output differs (text mode would give CR CR LF)"
grep -q '^300 Records Written$' err.txt || fail "with the CSV on standard output the report goes to standard error"
rm -r sub stdout.csv out.txt err.txt windows-300.csv existing.csv "$name"
only linux-300.csv

# A failure says what Linux says.
status=0
"$linux" download --virtual=3 missing/x.csv 2>linux-err.txt || status=$?
wine "$win" download --virtual=3 missing/x.csv 2>windows-err.txt || [ $? -eq "$status" ] ||
  fail "a missing folder: another exit code than Linux's $status"
cmp linux-err.txt windows-err.txt || fail "a missing folder: '$(cat windows-err.txt)', Linux says '$(cat linux-err.txt)'"
rm linux-err.txt windows-err.txt

# watch on the real bus, which under wine has no logger and no hotplug events: it lists the bus
# every second and ends when the wait is over. Its folder is named outside the ANSI code page.
mkdir "$name.d"
status=0
timeout 60 wine "$win" watch --into "$name.d" --once --wait 1 >out.txt 2>err.txt || status=$?
[ "$status" -eq 3 ] || fail "watch --once --wait 1 with no logger: exit $status, expected 3: $(cat err.txt)"
grep -q '^kx470-cli: no logger came within 1 s$' err.txt || fail "watch: $(cat err.txt)"
status=0
timeout 60 wine "$win" watch --into "missing-$name" --once --wait 1 >out.txt 2>err.txt || status=$?
[ "$status" -eq 2 ] || fail "watch into a missing folder: exit $status, expected 2"
grep -q "^kx470-cli: cannot write files into missing-$name: No such file or directory\$" err.txt ||
  fail "watch into a missing folder: $(cat err.txt)"
rm -r out.txt err.txt "$name.d"

# Ctrl+C (wine turns SIGINT into the console's CTRL_C_EVENT) in the middle of a full download.
echo earlier >kept.csv
wine "$win" download --force --virtual=65535 kept.csv >out.txt 2>err.txt &
runner=$!
for _ in $(seq 100); do
  compgen -G '.kept.csv.*.part' >/dev/null && break
  sleep 0.1
done
compgen -G '.kept.csv.*.part' >/dev/null || fail "the download's temporary file never appeared"
sleep 1
pid=$(pgrep -f -- 'kx470-cli.exe download --force --virtual=65535 kept.csv' | head -1)
[ -n "$pid" ] || fail "the download under wine is not running"
kill -INT "$pid"
status=0
wait "$runner" || status=$?
[ "$status" -eq 130 ] || fail "Ctrl+C: exit $status, expected 130"
grep -q '^kx470-cli: stopped by SIGINT; kept.csv was left as it was$' err.txt || fail "Ctrl+C: $(cat err.txt)"
[ "$(cat kept.csv)" = earlier ] || fail "Ctrl+C changed the earlier file"
rm out.txt err.txt
only kept.csv linux-300.csv

# A program that does not stop its writers itself (the window's way): Ctrl+C removes the
# temporary file through the writer's own console handler before the process ends.
writer=$(dirname "$win")/kx470-writer-waits.exe
wine "$writer" kept.csv >out.txt &
runner=$!
for _ in $(seq 100); do
  grep -q writing out.txt 2>/dev/null && break
  sleep 0.1
done
compgen -G '.kept.csv.*.part' >/dev/null || fail "the writer's temporary file never appeared"
pid=$(pgrep -f -- 'kx470-writer-waits.exe kept.csv' | head -1)
[ -n "$pid" ] || fail "the writer under wine is not running"
kill -INT "$pid"
status=0
wait "$runner" || status=$?
[ "$status" -ne 1 ] || fail "Ctrl+C did not end the writer"
[ "$(cat kept.csv)" = earlier ] || fail "Ctrl+C changed the earlier file under the writer"
rm out.txt
only kept.csv linux-300.csv
echo "windows: kx470-cli.exe under wine: the Linux build's bytes (300 records, a full logger, --force, backslashes, a drive letter, $name, standard output), Linux's messages, watch's wait and folder check, Ctrl+C in kx470-cli and in a writer on its own"
