#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# check-versions.sh VERSION METAINFO CHANGELOG: the newest release in the AppStream file and the
# newest entry of the Debian changelog (less its Debian revision) are the project's VERSION,
# so that neither is left behind when the version changes.
set -u
version=$1 metainfo=$2 changelog=$3
status=0
newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d'"' -f2)
if [ "$newest" != "$version" ]; then
  echo "$metainfo: the newest release is '$newest', the project's version is $version"
  status=1
fi
entry=$(head -n 1 "$changelog" | sed -n 's/^kx470 (\([^)]*\)).*/\1/p')
if [ "${entry%-*}" != "$version" ]; then
  echo "$changelog: the newest entry is '$entry', the project's version is $version"
  status=1
fi
exit $status
