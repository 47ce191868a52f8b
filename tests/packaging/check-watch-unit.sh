#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# check-watch-unit.sh UNIT: the watch service template (as configured for this build's
# kx470-cli) passes `systemd-analyze verify` as an instance for a folder, without a word:
# every key known, every value valid, the program there. The manual page is checked by
# tests/man, not here, where it is not installed.
set -u
unit=$1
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
# The instance's folder is what it watches, and it runs as the package's system user.
for line in "ExecStart=.*/kx470-cli watch --into %f \$KX470_WATCH_OPTIONS\$" "^User=kx470\$" "^Group=kx470\$" \
  "^EnvironmentFile=-/etc/default/kx470-watch\$"; do
  if ! grep -q -- "$line" "$unit"; then
    echo "$unit lacks a line matching: $line"
    status=1
  fi
done
exit $status
