#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# check-watch-unit.sh UNIT MAX_EXPOSURE: the watch service template (as configured for this
# build's kx470-cli) passes `systemd-analyze verify` as an instance for a folder, without a
# word: every key known, every value valid, the program there; and `systemd-analyze security`
# rates that instance's exposure at most MAX_EXPOSURE, so no hardening is lost unnoticed. The
# manual page is checked by tests/man, not here, where it is not installed.
set -u
unit=$1
max_exposure=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
instance="$dir/kx470-watch@$(systemd-escape --path /srv/loggers).service"
cp "$unit" "$instance"
status=0
output=$(systemd-analyze verify --man=no "$instance" 2>&1) || status=1
if [ -n "$output" ]; then
  printf '%s\n' "$output"
  status=1
fi
# "→ Overall exposure level for NAME: 1.1 OK", after a table of every setting it weighs.
report=$(systemd-analyze security --offline=yes --no-pager "$instance" 2>&1)
exposure=$(printf '%s\n' "$report" | sed -n 's/.*Overall exposure level for .*: \([0-9][0-9.]*\) .*/\1/p')
if [ -z "$exposure" ]; then
  printf 'systemd-analyze security gave no exposure level:\n%s\n' "$report"
  status=1
elif ! awk -v got="$exposure" -v max="$max_exposure" 'BEGIN { exit !(got <= max) }'; then
  echo "the watch service's exposure is $exposure, more than $max_exposure; what it lacks:"
  printf '%s\n' "$report" | grep -e '✗' -e 'Overall'
  status=1
fi

# The instance's folder is what it watches, and it runs as the package's system user.
for line in "ExecStart=.*/kx470-cli watch --into %f \$KX470_WATCH_OPTIONS\$" "^User=kx470\$" "^Group=kx470\$" \
  "^EnvironmentFile=-/etc/default/kx470-watch\$"; do
  if ! grep -q -- "$line" "$unit"; then
    echo "$unit lacks a line matching: $line"
    status=1
  fi
done
exit $status
