# SPDX-License-Identifier: GPL-3.0-or-later
# Orca imports this from its preferences folder (orca -u DIR) as it starts: its debug file,
# block-buffered, becomes line-buffered, so that a test reads each utterance as it is spoken.
import orca.debug as debug

if debug.debugFile:
    debug.debugFile.reconfigure(line_buffering=True)
