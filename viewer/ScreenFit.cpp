// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/ScreenFit.h"

#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace kx470::viewer {

// Resizes first and moves second, because the clamped position depends on the outer frame, which
// is read again after the resize. A hidden window is resized but not moved, and one without a
// screen is left alone.
void FitOnScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    // The frame is known only once the window is shown; before, the size alone is fitted.
    const QSize frame = window->isVisible() ? window->frameGeometry().size() - window->geometry().size() : QSize();
    const QSize room = available.size() - frame;
    const QSize wanted = window->size().boundedTo(room).expandedTo(window->minimumSize().boundedTo(room));
    if (wanted != window->size()) window->resize(wanted);
    if (!window->isVisible()) return;
    const QRect outer = window->frameGeometry();
    // right() + 1 is the edge past the last pixel: on 0 to 1919 a frame 1000 wide starts at 920 at
    // most. std::max keeps the upper bound from dropping below the lower, which std::clamp
    // forbids.
    const int x =
        std::clamp(outer.left(), available.left(), std::max(available.left(), available.right() + 1 - outer.width()));
    const int y =
        std::clamp(outer.top(), available.top(), std::max(available.top(), available.bottom() + 1 - outer.height()));
    if (x != outer.left() || y != outer.top()) window->move(x, y);
}

}  // namespace kx470::viewer
