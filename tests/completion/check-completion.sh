#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check-completion.sh COMPLETION KX470_CLI: sources the bash completion for kx470-cli and
# checks what it offers for a table of command lines, then that it offers every option that
# `kx470-cli --help` names.
set -u
completion=$1
cli=$(realpath "$2")
source "$completion"

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
touch records.bin records.csv other.txt
mkdir reports
# Stands in for kx470-cli where a logger list is wanted: what `list` prints for two loggers.
cat >fake-cli <<'FAKE'
#!/bin/sh
[ "$1" = list ] || exit 1
printf '1-4.2   bcdDevice 0x0200  1200 records\n3-1     bcdDevice 0x0100  0 records\n'
FAKE
chmod +x fake-cli

failures=0

# offers PROGRAM "WORDS..." EXPECTED: completes the last word of WORDS (split at spaces; a
# trailing space means a new empty word), and compares the sorted offers with EXPECTED.
offers() {
    local program=$1 line=$2 expected=$3
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _kx470_cli "$program" 2>/dev/null
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
    got=${got% }
    if [[ $got != "$expected" ]]; then
        printf 'FAIL: "%s" offers "%s", expected "%s"\n' "$line" "$got" "$expected"
        failures=$((failures + 1))
    fi
}

offers "$cli" "kx470-cli " "download import info list summary watch"
offers "$cli" "kx470-cli i" "import info"
offers "$cli" "kx470-cli -" "--help --version"
offers "$cli" "kx470-cli download --f" "--force"
offers "$cli" "kx470-cli info --" "--device --help --json --virtual --virtual-from --virtual="
offers "$cli" "kx470-cli list -" "--help --json --virtual --virtual-from --virtual="
offers "$cli" "kx470-cli watch --" "--database --database= --help --into --json --once --profile --reset --virtual --virtual-from --virtual= --wait"
offers "$cli" "kx470-cli download --p" "--profile"
offers "$cli" "kx470-cli watch --into reports --profile rec" "records.bin records.csv"
offers "$cli" "kx470-cli download --profile = o" "other.txt"
offers "$cli" "kx470-cli watch --into " "reports"
offers "$cli" "kx470-cli watch --into = re" "reports"
offers "$cli" "kx470-cli watch --into reports --once --wait " ""
offers "$cli" "kx470-cli watch --into reports rec" ""
offers "$cli" "kx470-cli download --quiet rec" "records.bin records.csv"
offers "$cli" "kx470-cli download rep" "reports"
offers "$cli" "kx470-cli info rec" ""
offers "$cli" "kx470-cli info --virtual-from r" "records.bin records.csv reports"
offers "$cli" "kx470-cli download --virtual-from = o" "other.txt"
offers "$cli" "kx470-cli download --virtual = " ""
offers "$cli" "kx470-cli --help " ""
offers "$cli" "kx470-cli summary --" "--csv --help --jobs --jobs= --json --profile"
offers "$cli" "kx470-cli summary --jobs " ""
offers "$cli" "kx470-cli summary --profile rec" "records.bin records.csv"
offers "$cli" "kx470-cli summary --json rep" "reports"
offers "$cli" "kx470-cli import --" "--database --database= --help --profile"
offers "$cli" "kx470-cli import --database x --profile rec" "records.bin records.csv"
offers "$cli" "kx470-cli watch --into reports --database " ""
offers "$cli" "kx470-cli import --database " ""
offers "$cli" "kx470-cli import --database = host" ""
offers "$cli" "kx470-cli import --database x rec" "records.bin records.csv"
offers "$cli" "kx470-cli import --database x rep" "reports"
offers ./fake-cli "kx470-cli download --device " "1-4.2 3-1"
offers ./fake-cli "kx470-cli info --device 3" "3-1"
offers ./no-such-cli "kx470-cli info --device " ""

# Every option of the program's --help is offered for some command.
offered=""
for line in "kx470-cli -" "kx470-cli download -" "kx470-cli info -" "kx470-cli list -" "kx470-cli watch -" \
    "kx470-cli import -" "kx470-cli summary -"; do
    read -r -a COMP_WORDS <<<"$line"
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _kx470_cli "$cli" 2>/dev/null
    offered+=" ${COMPREPLY[*]} "
done
options=$("$cli" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
[[ -n $options ]] || { echo "FAIL: $cli --help names no option"; failures=$((failures + 1)); }
for option in $options; do
    if [[ $offered != *" $option "* ]]; then
        printf 'FAIL: %s is in kx470-cli --help but never offered\n' "$option"
        failures=$((failures + 1))
    fi
done

exit $((failures > 0))
