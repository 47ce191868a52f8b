// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a window can be opened at all. Without a display Qt aborts with its own message
// ("could not connect to display", exit 134); the window programs ask here first and tell the
// user what to do instead. No Qt: the answer comes from the environment alone.

#include <string_view>

namespace kx470 {

// True when DISPLAY (X11) or WAYLAND_DISPLAY is set, or QT_QPA_PLATFORM names a platform
// explicitly (offscreen, vnc, eglfs... may need neither). An empty value counts as unset.
bool HaveGraphicalSession();

// Tells on stderr that PROGRAM needs a graphical session, and what to use instead:
//   PROGRAM: cannot open a window: a graphical session is needed (DISPLAY and WAYLAND_DISPLAY are not set)
//   PROGRAM: INSTEAD
void ReportNoGraphicalSession(std::string_view program, std::string_view instead);

}  // namespace kx470
