// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pause after every logger command, spent answering the desktop instead of sleeping.
//
// A full logger takes well over 30 seconds to read, and the window's thread is busy with it the
// whole time. A desktop flags a window that does not answer its pings for a few seconds and
// offers to kill it, which would throw the download away. So the pause runs the event loop for
// its length, but without user input: the window repaints and answers the window manager,
// while clicks and keys wait in the queue until the command is over, as the user expects of a
// command that blocks.

#include <chrono>

namespace kx470 {

// Returns after length has passed (at once for zero, after one round of pending events).
void ResponsivePause(std::chrono::milliseconds length);

}  // namespace kx470
