// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/Theme.h"

#include <cmath>

namespace kx470::render {

// Supplies two fixed sets of plot colours, picks a theme from a window colour's lightness, and
// mixes two colours channel by channel.
PlotColors ColorsFor(Theme theme) {
    if (theme == Theme::Dark) {
        // Text at 12:1 on the background; the grid stays faint, the frame clearly visible.
        return {QColor(0x1e, 0x1e, 0x1e), QColor(0xe0, 0xe0, 0xe0), QColor(0x38, 0x38, 0x38), QColor(0x8a, 0x8a, 0x8a)};
    }
    return {QColor(Qt::white), QColor(0x20, 0x20, 0x20), QColor(0xe4, 0xe4, 0xe4), QColor(0x80, 0x80, 0x80)};
}

Theme ThemeForWindowColor(const QColor& window) { return window.lightness() < 128 ? Theme::Dark : Theme::Light; }

QColor Blend(const QColor& color, const QColor& background, double keep) {
    // Each channel moves from b towards a, rounded to nearest: a = 200, b = 100 and keep = 0.25
    // give 125. Alpha is not carried over.
    const auto mix = [keep](int a, int b) { return static_cast<int>(std::lround(b + (a - b) * keep)); };
    return QColor(mix(color.red(), background.red()), mix(color.green(), background.green()),
                  mix(color.blue(), background.blue()));
}

}  // namespace kx470::render
