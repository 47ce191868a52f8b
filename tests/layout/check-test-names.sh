#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# check-test-names.sh CTEST BUILD_DIR: every test of the suite has a name that can be given back
# to run it again (`ctest -R '^NAME$'`, `--gtest_filter=NAME`): letters, digits and _ . / -
# only. gtest_discover_tests without NO_PRETTY_VALUES appends "# GetParam() = ..." to a
# parameterised test's name, the bytes of a pointer among them, which fails here.
set -u
ctest=$1
build=$2
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
# Only standard output: a line a program writes to standard error is no test's name.
if ! listing=$("$ctest" --test-dir "$build" -N 2>"$errors"); then
  printf 'ctest -N failed:\n%s\n' "$(cat "$errors")"
  exit 1
fi
names=$(printf '%s\n' "$listing" | sed -n 's/^ *Test *#[0-9]*: //p')
if [ -z "$names" ]; then
  printf 'ctest -N listed no test:\n%s\n' "$listing"
  exit 1
fi
bad=$(printf '%s\n' "$names" | grep -v '^[A-Za-z0-9_./-]*$')
if [ -n "$bad" ]; then
  echo "tests whose names cannot be given back to run them (NO_PRETTY_VALUES missing?):"
  printf '%s\n' "$bad"
  exit 1
fi
