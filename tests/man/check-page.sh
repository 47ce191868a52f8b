#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# check-page.sh PAGE [PROGRAM]: renders the manual page PAGE as man-db does, with groff's
# warnings on, and fails on any warning or on markup left as text. With PROGRAM, also fails
# when an option that `PROGRAM --help` names is missing from the page.
set -u
page=$1
program=${2-}

# The same settings lintian renders pages with.
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
status=0
if [ -n "$warnings" ]; then
  printf '%s: rendering warns:\n%s\n' "$page" "$warnings"
  status=1
fi

# scdoc's markup shown as text: a heading or a fence that a code block left open swallowed.
leftover=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null | grep -nE '^ *(#+ |```)')
if [ -n "$leftover" ]; then
  printf '%s: markup shown as text (a code block left open?):\n%s\n' "$page" "$leftover"
  status=1
fi

if [ -n "$program" ]; then
  text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null)
  options=$("$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
  if [ -z "$options" ]; then
    printf '%s --help names no option\n' "$program"
    status=1
  fi
  for option in $options; do
    if ! printf '%s\n' "$text" | grep -qE -- "$option([^a-z-]|\$)"; then
      printf '%s: %s is missing (it is in %s --help)\n' "$page" "$option" "$program"
      status=1
    fi
  done
fi
exit $status
