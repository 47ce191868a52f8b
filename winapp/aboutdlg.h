// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The About box (IDD_ABOUTBOX in kx470.rc): the icon, the version, OK.

#include <windows.h>

namespace kx470::win {

// Runs the About box modally over owner.
void ShowAboutBox(HINSTANCE instance, HWND owner);

}  // namespace kx470::win
