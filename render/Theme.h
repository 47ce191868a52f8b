// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The plot's light and dark looks: background, text, grid and frame colours, and how a window
// tells which one its own palette asks for.

#include <QColor>

namespace kx470::render {

enum class Theme { Light, Dark };

struct PlotColors {
    QColor background;
    QColor text;  // tick labels, titles, legend names, notes
    QColor grid;
    QColor frame;
};

PlotColors ColorsFor(Theme theme);

// Dark when the window colour is dark. Qt before 6.5 has no colour-scheme hint, so a window
// passes its palette's window colour (QPalette::Window).
Theme ThemeForWindowColor(const QColor& window);

// The colour blended towards the background, by `keep` (1 keeps the colour, 0 is the
// background); opaque, so a dimmed line still hides what it is drawn over.
QColor Blend(const QColor& color, const QColor& background, double keep);

}  // namespace kx470::render
