// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Windows never larger than the screen's available area: at a scale factor of 2 a window sized
// for 1100 x 650 would otherwise open 2200 x 1300 device pixels, its foot off a 1080-line screen.

#include <QMargins>
#include <QSize>

class QWidget;

namespace kx470::viewer {

// Whether the window system says how wide the shown window's frame is (X11's window managers
// say it some time after the window is shown; a bare X server or the offscreen platform never).
bool FrameReported(const QWidget* window);

// The frame a window is fitted with where none is reported: a title bar of two lines of the
// window's font, and a few pixels on the other sides.
QMargins AssumedFrame(const QWidget* window);

// Sizes a window to wanted (its own size when empty) shrunk, frame included (the one reported,
// else AssumedFrame), to the available area of the screen it is on, and moves it inside that
// area. Call it after sizing or restoring the window, once it is shown, and again when its frame
// is reported: with the size first asked for, it grows back to what the real frame leaves room for.
void FitOnScreen(QWidget* window, QSize wanted = {});

}  // namespace kx470::viewer
