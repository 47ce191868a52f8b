// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dialogunits.h"

#include <QFontMetrics>
#include <QString>

#include <cstdlib>

namespace kx470 {

// Scales layouts given in dialog units to pixels: BaseUnitsOf measures a font, and the mapping
// functions pass each edge through MulDiv with those units. The width of the 52 letters is divided
// by 26 first and then halved with rounding, so 390 pixels give 15 and then (15 + 1) / 2 = 8.
DialogBaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(width / 26 + 1) / 2, metrics.height()};
}

int MulDiv(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    // Half the divisor is added to the magnitude and the sign put back last: for -5 * 1 / 2 that
    // is (5 + 1) / 2 = 3, so -3. c must not be zero.
    const long long half = std::llabs(c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const long long magnitude = (std::llabs(product) + half) / std::llabs(c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

QRect MapDialogRect(const DialogBaseUnits& units, int x, int y, int width, int height) {
    const int left = MulDiv(x, units.cx, 4);
    const int top = MulDiv(y, units.cy, 8);
    // With cx = 7, x = 14 and width = 21 the edges fall on 25 and 61, so the width is 36, where
    // scaling 21 alone would give 37.
    const int right = MulDiv(x + width, units.cx, 4);
    const int bottom = MulDiv(y + height, units.cy, 8);
    return {left, top, right - left, bottom - top};
}

QSize MapDialogSize(const DialogBaseUnits& units, int width, int height) {
    return MapDialogRect(units, 0, 0, width, height).size();
}

}  // namespace kx470
