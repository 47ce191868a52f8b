#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# pg-server.sh start STATE [durable] | stop STATE | halt STATE | resume STATE: a PostgreSQL
# server of the tests' own, from Debian's postgresql package, in a new folder under /tmp,
# listening on a Unix socket there and nowhere else (no TCP). STATE gets the CONNINFO to reach
# it ("host=FOLDER user=postgres"); stop ends the server and removes its folder; halt ends the
# server and keeps its data, which resume starts again (a database that goes away and comes
# back). Run as root, the server runs as the user postgres
# (initdb refuses root); otherwise as the caller. Without "durable" it never waits for the disk
# (fsync off): a test's data is thrown away, and a benchmark asks for durable.
set -eu
action=$1
state=$2

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bindir" ] || [ ! -x "$bindir/pg_ctl" ]; then
  echo "PostgreSQL's server programs not found under /usr/lib/postgresql: install postgresql-15 (scripts/deps.sh does)" >&2
  exit 1
fi
as_server() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

folder() { sed -n 's/^host=\([^ ]*\) .*/\1/p' "$state"; }

serve() {
  as_server "$bindir/pg_ctl" -D "$1/data" -l "$1/log" -w -t 60 \
    -o "-c listen_addresses='' -c unix_socket_directories='$1' -c max_connections=200 $(cat "$1/settings")" start >/dev/null
}

stop() {
  [ -f "$state" ] || return 0
  dir=$(folder)
  case $dir in
    /tmp/kx470-pg.*)
      as_server "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
      rm -rf "$dir"
      ;;
  esac
  rm -f "$state"
}

case $action in
  start)
    stop # a server a run before left behind
    if [ "$(id -u)" -eq 0 ] && ! id postgres >/dev/null 2>&1; then
      echo "no user postgres to run the server as: install postgresql-15 (scripts/deps.sh does)" >&2
      exit 1
    fi
    dir=$(mktemp -d /tmp/kx470-pg.XXXXXX)
    chmod 0755 "$dir" # the server's user reaches its data and socket through it
    [ "$(id -u)" -ne 0 ] || chown postgres: "$dir"
    durability="-c fsync=off -c synchronous_commit=off -c full_page_writes=off"
    [ "${3:-}" != durable ] || durability=""
    if ! as_server "$bindir/initdb" -D "$dir/data" -A trust -U postgres -E UTF8 --no-sync >"$dir/initdb.log" 2>&1; then
      cat "$dir/initdb.log" >&2
      rm -rf "$dir"
      exit 1
    fi
    echo "$durability" >"$dir/settings"
    if ! serve "$dir"; then
      cat "$dir/log" >&2
      rm -rf "$dir"
      exit 1
    fi
    echo "host=$dir user=postgres" >"$state"
    ;;
  stop) stop ;;
  halt) as_server "$bindir/pg_ctl" -D "$(folder)/data" -m fast -w stop >/dev/null ;;
  resume) serve "$(folder)" || { cat "$(folder)/log" >&2; exit 1; } ;;
  *)
    echo "usage: pg-server.sh start STATE [durable] | stop STATE | halt STATE | resume STATE" >&2
    exit 2
    ;;
esac
