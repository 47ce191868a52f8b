# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for kx470-cli                                  -*- shell-script -*-
#
# Completes the commands, each command's options, files for OUTPUT, --virtual-from and
# --profile, folders for --into, files and folders for import, and the USB port paths of the
# attached loggers for --device (the first field of each line of `kx470-cli list`). Works with
# and without the bash-completion package.

_kx470_cli_files() {
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    COMPREPLY+=($(compgen -f -- "$1"))
}

_kx470_cli_folders() {
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    COMPREPLY+=($(compgen -d -- "$1"))
}

_kx470_cli_ports() {
    local ports
    ports=$("$1" list 2>/dev/null | awk '{ print $1 }')
    COMPREPLY+=($(compgen -W "$ports" -- "$2"))
}

_kx470_cli() {
    local program=$1 cur=${COMP_WORDS[COMP_CWORD]} prev=""
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    # The option whose value is being typed, if any. "=" is a word of its own (it is in
    # COMP_WORDBREAKS): --virtual-from=FILE comes as "--virtual-from" "=" "FILE".
    local option=""
    if [[ $cur == = ]]; then
        option=$prev
        cur=""
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        option=${COMP_WORDS[COMP_CWORD - 2]}
    elif [[ $prev == --virtual-from || $prev == --profile || $prev == --device || $prev == --into ||
        $prev == --wait || $prev == --database || $prev == --jobs ]]; then
        option=$prev
    fi
    case $option in
        --virtual-from | --profile)
            _kx470_cli_files "$cur"
            return
            ;;
        --device)
            _kx470_cli_ports "$program" "$cur"
            return
            ;;
        --into)
            _kx470_cli_folders "$cur"
            return
            ;;
        ?*) return ;; # --virtual=N, --wait SECONDS: a number; --database CONNINFO: nothing to offer
    esac

    # The command comes first: kx470-cli COMMAND [OPTION...] [OUTPUT].
    local command=""
    ((COMP_CWORD > 1)) && command=${COMP_WORDS[1]}

    local options
    case $command in
        "")
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "--help --version" -- "$cur"))
            else
                COMPREPLY=($(compgen -W "download info list watch import summary" -- "$cur"))
            fi
            return
            ;;
        download) options="--reset --force --quiet --profile --device --virtual --virtual= --virtual-from --help" ;;
        info) options="--json --device --virtual --virtual= --virtual-from --help" ;;
        summary) options="--profile --json --csv --jobs --jobs= --help" ;;
        list) options="--json --virtual --virtual= --virtual-from --help" ;;
        watch) options="--into --reset --json --profile --database --database= --once --wait --virtual --virtual= --virtual-from --help" ;;
        import) options="--database --database= --profile --help" ;;
        *) return ;; # after --help or --version, or an unknown command
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        if [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]]; then
            compopt -o nospace 2>/dev/null
        fi
    elif [[ $command == download || $command == import || $command == summary ]]; then
        _kx470_cli_files "$cur" # files, and folders too
    fi
} &&
    complete -F _kx470_cli kx470-cli
