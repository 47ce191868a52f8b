// SPDX-License-Identifier: GPL-3.0-or-later
// Dialog units to pixels: the rounding and the base units of the desktop's default font.
#include <gtest/gtest.h>

#include <QFont>

#include "app/dialogunits.h"

namespace kx470 {
namespace {

// Checks the conversion from dialog units to pixels with tables of worked values: first the
// rounding of MulDiv, then rectangles and sizes, then the base units taken from a font. Horizontal
// units scale by cx / 4 and vertical ones by cy / 8. Most expected pixels assume base units of 7 x
// 14, which the last test ties to a concrete font.
struct MulDivCase {
    int a, b, c, expected;
};

TEST(DialogUnitsTest, MulDivRoundsHalvesAwayFromZero) {
    // The negative halves tell the rounding rules apart: rounding halves upward would turn -24.5
    // into -24, not -25.
    const MulDivCase cases[] = {
        {305, 7, 4, 534},   // 533.75
        {106, 14, 8, 186},  // 185.5
        {14, 7, 4, 25},     // 24.5
        {85, 14, 8, 149},   // 148.75
        {99, 14, 8, 173},   // 173.25
        {-14, 7, 4, -25},   // -24.5
        {14, -7, 4, -25},  {-14, -7, -4, -25}, {0, 7, 4, 0}, {8, 14, 8, 14},
    };
    for (const MulDivCase& c : cases) {
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
    }
}

struct RectCase {
    int x, y, w, h;
    QRect expected;
};

// Left and right edges are rounded separately and the width is their difference, so equal widths
// can differ by a pixel. A width of 50 at x 96 spans 168 to 256, giving 88; at x 150 it spans 263
// to 350, giving 87.
TEST(DialogUnitsTest, RectanglesMapBothEdges) {
    const DialogBaseUnits units{7, 14};
    const RectCase cases[] = {
        // The main window's controls.
        {96, 85, 50, 14, QRect(168, 149, 88, 24)},
        {150, 85, 50, 14, QRect(263, 149, 87, 24)},
        {68, 38, 153, 14, QRect(119, 67, 268, 24)},
        {33, 15, 233, 14, QRect(58, 26, 408, 25)},
        {68, 57, 153, 14, QRect(119, 100, 268, 24)},
        // The About box's.
        {14, 14, 21, 20, QRect(25, 25, 36, 35)},
        {42, 14, 114, 8, QRect(74, 25, 199, 14)},
        {42, 26, 114, 8, QRect(74, 46, 199, 14)},
        {113, 41, 50, 14, QRect(198, 72, 87, 24)},
    };
    for (const RectCase& c : cases) {
        EXPECT_EQ(MapDialogRect(units, c.x, c.y, c.w, c.h), c.expected)
            << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
    EXPECT_EQ(MapDialogSize(units, 305, 106), QSize(534, 186));
    EXPECT_EQ(MapDialogSize(units, 170, 62), QSize(298, 109));
}

TEST(DialogUnitsTest, OtherBaseUnitsScaleTheLayout) {
    // A larger font (8 x 16 base units) makes everything larger in proportion.
    const DialogBaseUnits units{8, 16};
    // Both factors are exactly 2 here, so nothing is rounded and position has no effect on the
    // size.
    EXPECT_EQ(MapDialogRect(units, 96, 85, 50, 14), QRect(192, 170, 100, 28));
    EXPECT_EQ(MapDialogSize(units, 305, 106), QSize(610, 212));
}

TEST(DialogUnitsTest, DejaVuSansNinePointGivesSevenByFourteen) {
    // Needs the font installed, as Qt otherwise substitutes another one; the pixel size of 9
    // points also depends on the screen's resolution.
    const DialogBaseUnits units = BaseUnitsOf(QFont(QStringLiteral("DejaVu Sans"), 9));
    EXPECT_EQ(units.cx, 7);
    EXPECT_EQ(units.cy, 14);
}

}  // namespace
}  // namespace kx470
