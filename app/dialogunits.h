// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Window layouts are given in dialog units, so that they scale with the font the window is
// drawn in. A horizontal unit is a quarter of the font's average character width, a vertical
// unit an eighth of its height. Both edges of a rectangle are converted and the size taken
// from them, so that neighbouring controls never overlap or drift apart through rounding.

#include <QFont>
#include <QRect>
#include <QSize>

namespace kx470 {

struct DialogBaseUnits {
    int cx;  // average character width in pixels
    int cy;  // character height in pixels
};

// The base units of a font: the average width of "A".."Z" "a".."z", rounded, and the height.
DialogBaseUnits BaseUnitsOf(const QFont& font);

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c);

// A rectangle given as x, y, width, height in dialog units, in pixels.
QRect MapDialogRect(const DialogBaseUnits& units, int x, int y, int width, int height);
QSize MapDialogSize(const DialogBaseUnits& units, int width, int height);

}  // namespace kx470
