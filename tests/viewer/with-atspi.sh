#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command as a screen reader's user would have it: on an X server of its own, in a D-Bus
# session of its own with the accessibility bus running, and Qt told to serve that bus.
#   with-atspi.sh COMMAND [ARGS...]
set -eu
if [ "${KX470_ATSPI_INSIDE:-}" != 1 ]; then
  export KX470_ATSPI_INSIDE=1
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi
/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher=$!
trap 'kill "$launcher" 2>/dev/null || true' EXIT
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
"$@"
