// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Windows never larger than the screen's available area: at a scale factor of 2 a window sized
// for 1100 x 650 would otherwise open 2200 x 1300 device pixels, its foot off a 1080-line screen.

class QWidget;

namespace kx470::viewer {

// Shrinks a window (frame included, where the window system says how wide it is) to the
// available area of the screen it is on, and moves it inside that area. Call it after sizing
// or restoring the window and again once it is shown.
void FitOnScreen(QWidget* window);

}  // namespace kx470::viewer
