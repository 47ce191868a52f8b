#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# check-accounts.sh PACKAGING_DIR: the package's maintainer scripts and the kx470 account, run
# for real against a copy of /etc mounted over /etc in a mount namespace of their own (nothing
# of this machine's accounts changes). The preinst stops an install or upgrade when a kx470 user
# or group outside adduser's system range exists, naming it; otherwise the postinst creates the
# system user and group, or takes the existing ones, and refuses the same accounts the preinst
# refuses. udevadm is replaced by a stand-in, so no device is triggered.
set -u
packaging=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "$(id -u)" -eq 0 ]; then isolate="unshare --mount"; else isolate="unshare --map-root-user --mount"; fi
if ! $isolate true 2>/dev/null; then
  echo "SKIP: cannot make a mount namespace here ($isolate), so the scripts cannot be run"
  exit 77
fi
for tool in adduser addgroup; do
  if ! command -v $tool >/dev/null 2>&1 && [ ! -x /usr/sbin/$tool ]; then
    echo "$tool not found: the postinst runs it (the package depends on adduser)"
    exit 1
  fi
done
mkdir "$work/bin"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/udevadm"
chmod +x "$work/bin/udevadm"

status=0
fail() {
  echo "$case_name: $*"
  status=1
}

# run_case NAME ADDUSER_CONF PASSWD_LINE GROUP_LINE: sets up /etc, runs preinst ARGS... and,
# when it succeeds, the postinst, leaving their statuses and messages in $work.
run_case() {
  case_name=$1
  etc=$work/etc
  rm -rf "$etc" && cp -a /etc "$etc" 2>/dev/null
  for f in passwd group shadow gshadow; do
    [ -r "$etc/$f" ] || : >"$etc/$f"
    sed -i '/^kx470:/d' "$etc/$f"
  done
  if [ -n "$2" ]; then printf '%s\n' "$2" >"$etc/adduser.conf"; else rm -f "$etc/adduser.conf"; fi
  [ -z "$3" ] || printf '%s\n' "$3" >>"$etc/passwd"
  [ -z "$4" ] || printf '%s\n' "$4" >>"$etc/group"
  shift 4
  # shellcheck disable=SC2016
  PATH="$work/bin:/usr/sbin:/sbin:$PATH" $isolate sh -c '
    work=$1 packaging=$2
    shift 2
    mount --bind "$work/etc" /etc || exit 1
    sh "$packaging/preinst" "$@" 2>"$work/preinst.err"
    echo $? >"$work/preinst.status"
    sh "$packaging/postinst" configure 2>"$work/postinst.err" >/dev/null
    echo $? >"$work/postinst.status"
  ' sh "$work" "$packaging" "$@"
  preinst_status=$(cat "$work/preinst.status" 2>/dev/null || echo none)
  postinst_status=$(cat "$work/postinst.status" 2>/dev/null || echo none)
}

account_id() { awk -F: -v col="$2" '$1 == "kx470" { print $col }' "$work/etc/$1"; }

expect_refused() { # WHAT...: the preinst and the postinst refuse; the preinst names each WHAT
  [ "$preinst_status" = 1 ] || fail "the preinst ended with $preinst_status, not 1"
  [ "$postinst_status" != 0 ] || fail "the postinst took an account the preinst refuses"
  for what in "$@"; do
    grep -qF -- "$what" "$work/preinst.err" || fail "the preinst's message lacks '$what':
$(cat "$work/preinst.err")"
  done
}

# expect_installed FIRST LAST: the preinst passes in silence and the postinst leaves a user
# kx470 in the group kx470, both with ids in FIRST..LAST.
expect_installed() {
  [ "$preinst_status" = 0 ] || fail "the preinst ended with $preinst_status: $(cat "$work/preinst.err")"
  [ ! -s "$work/preinst.err" ] || fail "the preinst said: $(cat "$work/preinst.err")"
  [ "$postinst_status" = 0 ] || fail "the postinst ended with $postinst_status: $(cat "$work/postinst.err")"
  uid=$(account_id passwd 3)
  gid=$(account_id group 3)
  for id in "$uid" "$gid"; do
    case $id in
      '' | *[!0-9]*) fail "no user or group kx470 after the postinst (uid '$uid', gid '$gid')" ;;
      *) [ "$id" -ge "$1" ] && [ "$id" -le "$2" ] || fail "kx470 has id $id, outside $1..$2" ;;
    esac
  done
  [ "$(account_id passwd 4)" = "$gid" ] || fail "the user kx470 is not in the group kx470"
}

person='kx470:x:1001:1001:A person:/home/kx470:/bin/bash'
persons_group='kx470:x:1001:'
system_user='kx470:x:150:150::/nonexistent:/usr/sbin/nologin'
system_group='kx470:x:150:'

run_case "no account yet" "" "" "" install
expect_installed 100 999

run_case "system accounts are taken" "" "$system_user" "$system_group" install
expect_installed 150 150

for action in install upgrade; do
  run_case "a person's account, $action" "" "$person" "$persons_group" $action 1.0.0.0-1
  expect_refused "user kx470" "group kx470" "id 1001" "100 to 999" "usermod --login NEWNAME kx470" \
    "groupmod --new-name NEWNAME kx470"
done

run_case "a group of that name alone" "" "" "kx470:x:2000:" install
expect_refused "group kx470" "id 2000"
if grep -q "user kx470" "$work/preinst.err"; then fail "the preinst names a user that does not exist"; fi

# adduser.conf as adduser reads it: a name in any case, spaces, quotes, the last line counts.
wide='FIRST_SYSTEM_UID=100
LAST_SYSTEM_UID=500
last_system_uid = "1999"
LAST_SYSTEM_GID='"'1999'"
run_case "a wider range in adduser.conf" "$wide" "$person" "$persons_group" install
expect_installed 1001 1001

run_case "a narrower range in adduser.conf" "FIRST_SYSTEM_UID=200
FIRST_SYSTEM_GID=200" "$system_user" "$system_group" install
expect_refused "user kx470" "group kx470" "id 150" "200 to 999"

# Only install and upgrade are checked: dpkg's abort calls must not fail.
run_case "abort-upgrade" "" "$person" "$persons_group" abort-upgrade 1.0.0.0-1
[ "$preinst_status" = 0 ] || fail "the preinst failed abort-upgrade"

exit $status
