// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application icon (IDR_MAINFRAME), in every size that ships with the program, for the
// window, the About box and the task bar.

#include <QIcon>

namespace kx470 {

QIcon AppIcon();

}  // namespace kx470
