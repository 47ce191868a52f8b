// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shift+F10 opens the context menu of the widget with the keyboard focus, as the Menu key does:
// Qt maps only the Menu key on Linux, and many keyboards (laptops) have none.

class QWidget;

namespace kx470::viewer {

// For every widget inside window (the window included).
void AddContextMenuKey(QWidget* window);

}  // namespace kx470::viewer
