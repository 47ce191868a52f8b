#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check-cli-agrees.sh PAGE KX470_CLI COMPLETION: kx470-cli's --help, its manual page and its
# bash completion name the same commands, and for each command the same options; --help and
# the page give the same exit codes. LOGGER in a synopsis stands for its three options.
set -u
page=$1
cli=$2
completion=$3
source "$completion"

failures=0
fail() {
    printf 'FAIL: %s\n' "$*"
    failures=$((failures + 1))
}

logger_options="--device --virtual --virtual-from"

# The options a synopsis line names, sorted, one line; --help and --version left out (every
# command takes --help; they are checked as commands of their own).
options_of() {
    local line=$1
    line=${line//LOGGER/$logger_options}
    grep -o -- '--[a-z][a-z-]*' <<<"$line" | grep -vx -- '--help\|--version' | sort -u | tr '\n' ' '
}

# A build without the database has no import (and no exit code 9) and no watch --database: the
# page and the completion have them all the same (they are the same files), so they are left
# out of their lists there.
without=${KX470_WITHOUT_COMMANDS:-}
without_options=${KX470_WITHOUT_OPTIONS:-}
# The options of a list (as options_of gives it) but those of the build's absent ones.
present() {
    local option kept=""
    for option in $1; do
        [[ " $without_options " == *" $option "* ]] || kept+="$option "
    done
    printf '%s' "$kept"
}

help_text=$("$cli" --help)
page_text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null)
synopsis=$(sed -n '/^SYNOPSIS/,/^DESCRIPTION/p' <<<"$page_text")
usage=$(sed -n '/^Usage:/,/^$/p' <<<"$help_text")

commands_in() {
    grep -oE '^ *kx470-cli [a-z]+' <<<"$1" | awk '{ print $2 }' | grep -vxF -e "${without:-kx470-none}" | sort -u |
        tr '\n' ' '
}
help_commands=$(commands_in "$usage")
page_commands=$(commands_in "$synopsis")
COMP_WORDS=(kx470-cli "")
COMP_CWORD=1
COMPREPLY=()
_kx470_cli "$cli"
completed_commands=$(printf '%s\n' "${COMPREPLY[@]}" | grep -vxF -e "${without:-kx470-none}" | sort -u | tr '\n' ' ')
[[ -n $help_commands ]] || fail "$cli --help names no command"
[[ $help_commands == "$page_commands" ]] || fail "commands: --help has '$help_commands', the page '$page_commands'"
[[ $help_commands == "$completed_commands" ]] ||
    fail "commands: --help has '$help_commands', the completion offers '$completed_commands'"

for command in $help_commands; do
    from_help=$(options_of "$(grep -E "^ *kx470-cli $command " <<<"$usage")")
    from_page=$(present "$(options_of "$(grep -E "^ *kx470-cli $command " <<<"$synopsis")")")
    COMP_WORDS=(kx470-cli "$command" "-")
    COMP_CWORD=2
    COMPREPLY=()
    _kx470_cli "$cli"
    from_completion=$(present "$(printf '%s\n' "${COMPREPLY[@]%=}" | grep -vx -- '--help' | sort -u | tr '\n' ' ')")
    [[ $from_help == "$from_page" ]] || fail "$command: --help has '$from_help', the page '$from_page'"
    [[ $from_help == "$from_completion" ]] ||
        fail "$command: --help has '$from_help', the completion offers '$from_completion'"
done

# Exit codes: "Exit codes: 0 success, ... 128+n ..." in --help; the EXIT STATUS entries of the page.
help_codes=$(sed -n '/^Exit codes:/,$p' <<<"$help_text" | grep -oE '(^|[ ,:])[0-9]+(\+n)?' |
    grep -oE '[0-9]+(\+n)?' | sort -u | tr '\n' ' ')
page_codes=$(sed -n '/^EXIT STATUS/,/^[A-Z]/p' <<<"$page_text" | grep -E '^ {7}[0-9]' |
    sed -E 's/^ +//; s/ \+ n$/+n/' | grep -vxF -e "${KX470_WITHOUT_CODES:-kx470-none}" | sort -u | tr '\n' ' ')
[[ -n $help_codes ]] || fail "$cli --help gives no exit code"
[[ $help_codes == "$page_codes" ]] || fail "exit codes: --help has '$help_codes', the page '$page_codes'"

exit $((failures > 0))
