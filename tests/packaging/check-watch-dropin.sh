#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# check-watch-dropin.sh UNIT DROPIN: the watch service's instance with the database drop-in in
# its template's .d folder passes `systemd-analyze verify` without a word, and the drop-in is in
# force: `systemd-analyze security` finds Internet sockets allowed and an IP allow list, which
# the unit alone forbids (checked too, so that a drop-in read from nowhere cannot pass). The
# rest of the hardening stays: the exposure rises by those two items only (1.1 to 1.5).
set -u
unit=$1
dropin=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
instance="$dir/kx470-watch@$(systemd-escape --path /srv/loggers).service"
cp "$unit" "$instance"
status=0

security() { systemd-analyze security --offline=yes --no-pager "$instance" 2>&1; }
alone=$(security)
mkdir "$dir/kx470-watch@.service.d"
cp "$dropin" "$dir/kx470-watch@.service.d/database.conf"
output=$(systemd-analyze verify --man=no "$instance" 2>&1) || status=1
if [ -n "$output" ]; then
  printf '%s\n' "$output"
  status=1
fi
with=$(security)

for line in '✓ RestrictAddressFamilies=~AF_(INET|INET6)' '✓ IPAddressDeny=  *Service blocks all IP'; do
  printf '%s\n' "$alone" | grep -q -- "$line" || { echo "the unit alone lacks: $line"; status=1; }
done
for line in '✗ RestrictAddressFamilies=~AF_(INET|INET6)' '✗ IPAddressDeny=  *Service defines IP address allow list'; do
  printf '%s\n' "$with" | grep -q -- "$line" || { echo "with the drop-in, security does not show: $line"; status=1; }
done
exposure=$(printf '%s\n' "$with" | sed -n 's/.*Overall exposure level for .*: \([0-9][0-9.]*\) .*/\1/p')
if ! awk -v got="$exposure" 'BEGIN { exit !(got != "" && got <= 1.5) }'; then
  echo "with the drop-in the exposure is '$exposure', more than 1.5:"
  printf '%s\n' "$with" | grep -e '✗' -e 'Overall'
  status=1
fi
for line in '^Environment=PGPASSFILE=/etc/kx470/pgpass ' '^IPAddressAllow=' '^RestrictAddressFamilies=AF_INET AF_INET6$'; do
  grep -q -- "$line" "$dropin" || { echo "$dropin lacks a line matching: $line"; status=1; }
done
exit $status
