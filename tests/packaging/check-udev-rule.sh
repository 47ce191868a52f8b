#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# check-udev-rule.sh SOURCE_DIR: the udev rule grants access to the logger alone, by the vendor
# and product ids the logger code searches for (logger/ProtocolConstants.h), in every line that
# grants anything; the manual pages quote that rule as it is, and the AppStream modalias names
# the same device.
set -u
src=$1
rule_file=$src/packaging/60-kx470.rules
status=0

id_of() {
  sed -n "s/^inline constexpr std::uint16_t $1 = 0x\([0-9A-Fa-f]\{4\}\);.*/\1/p" \
    "$src/logger/ProtocolConstants.h" | tr 'A-F' 'a-f'
}
vendor=$(id_of kVendorId)
product=$(id_of kProductId)
if [ -z "$vendor" ] || [ -z "$product" ]; then
  echo "no kVendorId or kProductId in logger/ProtocolConstants.h"
  exit 1
fi

rules=$(grep -v -e '^[[:space:]]*#' -e '^[[:space:]]*$' "$rule_file")
if [ -z "$rules" ]; then
  echo "$rule_file holds no rule"
  exit 1
fi
printf '%s\n' "$rules" | while IFS= read -r line; do
  case $line in
    *"ATTR{idVendor}==\"$vendor\""*"ATTR{idProduct}==\"$product\""*) ;;
    *) echo "this rule does not match the logger ($vendor:$product) alone: $line"; exit 1 ;;
  esac
done || status=1

# The pages quote the rule; a page with another version of it tells the reader something false.
for page in "$src"/man/kx470.1.scd "$src"/man/kx470-cli.1.scd; do
  quoted=$(grep '^SUBSYSTEM==' "$page")
  if [ "$quoted" != "$rules" ]; then
    echo "$(basename "$page") quotes the rule as"
    printf '  %s\n' "$quoted"
    echo "but $rule_file says"
    printf '  %s\n' "$rules"
    status=1
  fi
done

modalias=$(sed -n 's:.*<modalias>\(.*\)</modalias>.*:\1:p' "$src/packaging/io.github.kx470.kx470.metainfo.xml")
want="usb:v$(printf %s "$vendor" | tr 'a-f' 'A-F')p$(printf %s "$product" | tr 'a-f' 'A-F')d*"
if [ "$modalias" != "$want" ]; then
  echo "the AppStream modalias is '$modalias', the logger is $want"
  status=1
fi
exit $status
