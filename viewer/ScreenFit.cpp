// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/ScreenFit.h"

#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace kx470::viewer {

// Keeps a window, frame included, within the available area of its screen. FitOnScreen takes the
// frame's margins from the window system where they are known, else an estimate from the font,
// subtracts them from the screen's area, resizes the window to what is left and then moves it
// inside. A frame counts as known once a visible window's outer and inner rectangles differ.
bool FrameReported(const QWidget* window) {
    return window->isVisible() && window->frameGeometry() != window->geometry();
}

QMargins AssumedFrame(const QWidget* window) {
    const int side = 4;
    return {side, 2 * window->fontMetrics().height() + side, side, side};
}

void FitOnScreen(QWidget* window, QSize asked) {
    const QScreen* screen = window->screen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    const QRect inner = window->geometry();
    const QMargins frame = FrameReported(window) ? QMargins(inner.left() - window->frameGeometry().left(),
                                                            inner.top() - window->frameGeometry().top(),
                                                            window->frameGeometry().right() - inner.right(),
                                                            window->frameGeometry().bottom() - inner.bottom())
                                                 : AssumedFrame(window);
    const QSize room = available.size().shrunkBy(frame);
    if (asked.isEmpty()) asked = window->size();
    // The room wins over the window's minimum size: 500 asked with a minimum of 800 and room for
    // 700 gives 700.
    const QSize wanted = asked.boundedTo(room).expandedTo(window->minimumSize().boundedTo(room));
    if (wanted != window->size()) window->resize(wanted);
    if (!window->isVisible()) return;
    const QRect outer = window->geometry().marginsAdded(frame);
    // QRect's right() is the last pixel inside, hence the + 1. The inner max keeps the bounds in
    // order for a window wider than the area, which then sits at its left edge.
    const int x =
        std::clamp(outer.left(), available.left(), std::max(available.left(), available.right() + 1 - outer.width()));
    const int y =
        std::clamp(outer.top(), available.top(), std::max(available.top(), available.bottom() + 1 - outer.height()));
    // move() places the frame's corner.
    if (x != outer.left() || y != outer.top()) window->move(x, y);
}

}  // namespace kx470::viewer
