#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# orca-status.sh BIN_DIR: what Orca speaks of the main window's status line while the focus
# stays on "Connect and Download": kx470-demo downloads its virtual logger's 5000 records
# (a few seconds), the Save As dialog gets a file name, and the line's progress and outcome
# are spoken as the window shows them.
set -u
bin=$1
. "$(dirname "$0")/../support/orca-session.sh"
orca_session_start

# The Save As dialog opens in the working folder: the name alone is typed there.
cd "$orca_dir" || exit 1
orca_program '^KX470$' "$bin/kx470-demo"
orca_wait_for "OK push button" >/dev/null
orca_key Tab Tab
orca_wait_for "Connect and Download push button" >/dev/null
orca_key space
progress=$(orca_wait_for "Reading records: ") || exit 1
echo "progress: $progress"
orca_wait_for "File name" >/dev/null
orca_type demo.csv
orca_key Return
outcome=$(orca_wait_for "Records Written") || exit 1
echo "outcome: $outcome"

status=0
records=$(($(wc -l <"$orca_dir/demo.csv") - 1))
case $progress in
  "SPEECH OUTPUT: 'Reading records: "[0-9]*" of $records"*) ;;
  *) echo "FAIL: the progress spoken does not count the logger's $records records"; status=1 ;;
esac
[ "$outcome" = "SPEECH OUTPUT: '$records Records Written.'" ] || { echo "FAIL: the outcome spoken is not the file's $records records"; status=1; }
exit $status
