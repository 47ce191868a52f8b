#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# What a screen reader hears of the viewer's plot: prints "description: TEXT" for each change
# of the plot's accessible description that the application with process id PID announces on
# the accessibility bus, stops after COUNT of them (or 20 seconds), then prints "tree: TEXT",
# the plot's description as read from the application's accessible tree.
#   atspi_plot_description.py PID COUNT
import sys

import pyatspi
from gi.repository import GLib

pid = int(sys.argv[1])
wanted = int(sys.argv[2])
seen = 0


def is_plot(node):
    try:
        return node.get_process_id() == pid and node.name.startswith("Plot")
    except Exception:
        return False


def on_change(event):
    global seen
    if not is_plot(event.source):
        return
    print("description:", event.source.description, flush=True)
    seen += 1
    if seen >= wanted:
        pyatspi.Registry.stop()


def find_plot(node, depth=0):
    if node is None or depth > 12:
        return None
    if is_plot(node):
        return node
    for child in node:
        found = find_plot(child, depth + 1)
        if found is not None:
            return found
    return None


pyatspi.Registry.registerEventListener(on_change, "object:property-change:accessible-description")
GLib.timeout_add_seconds(20, pyatspi.Registry.stop)
print("ready", flush=True)
pyatspi.Registry.start()
for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.get_process_id() == pid:
        plot = find_plot(app)
        print("tree:", plot.description if plot is not None else "(no plot)", flush=True)
