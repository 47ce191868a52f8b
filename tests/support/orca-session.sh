# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by the tests of what Orca, the screen reader, speaks: a program run as a blind user
# would have it, on an X server (Xvfb), a D-Bus session and an accessibility bus of the test's
# own, with Orca on them. Orca runs without a speech synthesizer and with a debug file, where it
# writes each utterance as a line "SPEECH OUTPUT: '...'"; the tests wait for those lines.
#
#   . tests/support/orca-session.sh
#   orca_session_start            # skips the test (exit 77) where orca is not installed
#   orca_program TITLE CMD...     # starts CMD, gives the focus to its window named TITLE
#   orca_key KEY...               # keys as xdotool names them (Tab, Right, space, Return)
#   line=$(orca_wait_for TEXT)    # the first utterance since the last key that holds TEXT
#   orca_quit KEY                 # Orca stopped, the program quit with KEY: it must exit 0
#
# Everything started here is stopped when the test's shell exits. Orca allows one Orca per
# user: CTest runs these tests one at a time (RESOURCE_LOCK orca), and where another Orca of
# this user runs (another test run on the same machine) the test waits for it to end, and
# skips after two minutes.
#
# What this relies on, as measured with Debian 12's Orca 43 and Qt 6.4:
# - speech-dispatcher under Xvfb without sound blocks Orca after its first utterance: a
#   spawn command that fails at once (SPEECHD_CMD) leaves Orca logging every utterance and
#   speaking none. `orca -d speech` would not do: it also silences what Orca presents as
#   messages.
# - The debug file is block-buffered; orca-customizations.py, which Orca imports from its
#   preferences folder (-u), makes it line-buffered so that it can be read while Orca runs.
# - Orca is ready once it has said "Screen reader on.", and has taken a window once it has
#   spoken the window's focused control.
# - Without a window manager, `xdotool windowactivate` fails and `windowfocus` does; keys are
#   sent with `xdotool key` to the focused window.
# - Orca's SIGTERM handler runs only when its main loop wakes, which the program's going
#   does: Orca is stopped before the program, and killed if it sleeps through it.

orca_dir=$(mktemp -d "${TMPDIR:-/tmp}/kx470-orca.XXXXXX")
exec 9>&1  # the test's output, for what the exit trap reports
orca_log=$orca_dir/orca.log
orca_mark=0
orca_pids=()
orca_program_pid=

# stop PID...: SIGTERM, then SIGKILL after 10 s; waits for each
orca_stop() {
  local pid
  for pid in "$@"; do
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
}

orca_session_end() {
  local status=$?
  # Orca first (see above), then the program, the buses, the X server.
  orca_stop "${orca_pids[3]:-}" "$orca_program_pid" "${orca_pids[2]:-}" "${orca_pids[1]:-}" "${orca_pids[0]:-}"
  if [ "$status" -ne 0 ] && [ "$status" -ne 77 ] && [ -f "$orca_log" ]; then
    echo "--- what Orca spoke:" >&9
    grep -o "SPEECH OUTPUT: .*" "$orca_log" >&9
  fi
  [ -n "${KX470_ORCA_KEEP:-}" ] && echo "kept: $orca_dir" >&9 || rm -rf "$orca_dir"
  exit "$status"
}
trap orca_session_end EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

orca_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# orca_until SECONDS COMMAND...: until COMMAND succeeds, looking ten times a second
orca_until() {
  local tenths=$(($1 * 10))
  shift
  for _ in $(seq "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

orca_other_orcas_gone() { ! pgrep -u "$(id -u)" -x orca >/dev/null; }
orca_has_said() { grep -qF "SPEECH OUTPUT: '$1" "$orca_log" 2>/dev/null; }
orca_bus_up() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1
}

orca_session_start() {
  if ! command -v orca >/dev/null; then
    echo "SKIP: orca is not installed (apt-get install orca, or bash scripts/deps.sh)"
    exit 77
  fi
  local tool
  for tool in Xvfb xdotool dbus-daemon dbus-send /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || orca_fail "$tool not found: install the packages of scripts/deps.sh"
  done
  if ! orca_until 120 orca_other_orcas_gone; then
    echo "SKIP: another Orca of this user still runs after two minutes, and Orca allows one per user"
    exit 77
  fi

  mkdir -p "$orca_dir/home" "$orca_dir/runtime" "$orca_dir/prefs"
  chmod 700 "$orca_dir/runtime"
  cp "$(dirname "${BASH_SOURCE[0]}")/orca-customizations.py" "$orca_dir/prefs/"
  export HOME=$orca_dir/home XDG_RUNTIME_DIR=$orca_dir/runtime
  export XDG_CONFIG_HOME=$orca_dir/home/.config XDG_DATA_HOME=$orca_dir/home/.local/share
  export XDG_CACHE_HOME=$orca_dir/home/.cache GSETTINGS_BACKEND=memory
  export SPEECHD_CMD=/bin/false SPEECHD_ADDRESS=unix_socket:$orca_dir/runtime/no-speech-dispatcher
  export QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS WAYLAND_DISPLAY

  # The X server picks a free display and names it on file descriptor 3.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$orca_dir/display" 2>"$orca_dir/xvfb.log" &
  orca_pids[0]=$!
  orca_until 60 test -s "$orca_dir/display" || orca_fail "Xvfb did not start: $(cat "$orca_dir/xvfb.log")"
  export DISPLAY=:$(cat "$orca_dir/display")

  dbus-daemon --session --nofork --print-address=3 3>"$orca_dir/bus" 2>"$orca_dir/dbus.log" &
  orca_pids[1]=$!
  orca_until 60 test -s "$orca_dir/bus" || orca_fail "no D-Bus session: $(cat "$orca_dir/dbus.log")"
  DBUS_SESSION_BUS_ADDRESS=$(head -1 "$orca_dir/bus")
  export DBUS_SESSION_BUS_ADDRESS

  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$orca_dir/at-spi.log" 2>&1 &
  orca_pids[2]=$!
  orca_until 60 orca_bus_up || orca_fail "no accessibility bus: $(cat "$orca_dir/at-spi.log")"

  # -d braille: no braille display to look for.
  orca -u "$orca_dir/prefs" -d braille --debug-file="$orca_log" >"$orca_dir/orca.out" 2>&1 &
  orca_pids[3]=$!
  if ! orca_until 120 orca_has_said "Screen reader on."; then
    if grep -q "Another Orca" "$orca_dir/orca.out"; then
      echo "SKIP: another Orca of this user started meanwhile, and Orca allows one per user"
      exit 77
    fi
    orca_fail "Orca did not say it is on: $(cat "$orca_dir/orca.out")"
  fi
}

# orca_program TITLE COMMAND...: starts COMMAND, waits for its window named TITLE (a regular
# expression) and gives it the focus; what Orca speaks from the start counts for the next
# orca_wait_for.
orca_program() {
  local title=$1 window
  shift
  # The window may take the focus itself as it opens.
  orca_mark=$(wc -l <"$orca_log")
  "$@" >"$orca_dir/program.log" 2>&1 &
  orca_program_pid=$!
  window=$(timeout 120 xdotool search --sync --name "$title" | head -1)
  [ -n "$window" ] || orca_fail "no window named '$title': $(cat "$orca_dir/program.log")"
  xdotool windowfocus --sync "$window" || orca_fail "could not give the window '$title' the focus"
}

# orca_quit KEY...: stops Orca, then quits the program with KEY (its window has the focus)
# and waits for it to end; fails unless it exits with 0.
orca_quit() {
  local status
  orca_stop "${orca_pids[3]}"
  orca_pids[3]=
  xdotool key "$@"
  for _ in $(seq 600); do kill -0 "$orca_program_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$orca_program_pid" 2>/dev/null && orca_fail "the program did not end on $*"
  wait "$orca_program_pid"
  status=$?
  orca_program_pid=
  [ "$status" -eq 0 ] || orca_fail "the program ended with $status: $(tail -20 "$orca_dir/program.log")"
}

# orca_key KEY...: each key pressed and released, as xdotool names it; what Orca speaks from
# here on counts for the next orca_wait_for.
orca_key() {
  orca_mark=$(wc -l <"$orca_log")
  xdotool key "$@"
}

# orca_type TEXT: TEXT typed into the focused control.
orca_type() {
  orca_mark=$(wc -l <"$orca_log")
  xdotool type "$1"
}

# The utterances Orca spoke since the mark, one a line: SPEECH OUTPUT: 'TEXT'
orca_spoken() {
  tail -n +"$((orca_mark + 1))" "$orca_log" | grep -o "SPEECH OUTPUT: '.*" | sed "s/ *{'established': [A-Za-z]*}$//"
}
orca_spoken_with() { orca_spoken | grep -F -m1 "$1"; }
orca_spoken_any() { orca_spoken_with "$1" >/dev/null; }

# orca_wait_for TEXT [SECONDS]: prints the first utterance since the mark that holds TEXT;
# fails when none comes within SECONDS (60).
orca_wait_for() {
  orca_until "${2:-60}" orca_spoken_any "$1" || orca_fail "Orca did not speak '$1'; since the last key it said:
$(orca_spoken)"
  orca_spoken_with "$1"
}
