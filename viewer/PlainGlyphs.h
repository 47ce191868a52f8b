// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Short texts (digits, signs, points, units) drawn glyph by glyph from one font, without
// shaping. The values table and the cursor readout change dozens of such texts at every cursor
// key, and shaping them was most of that cost; these texts need none (no ligatures, no
// right-to-left runs).

#include <QFont>
#include <QRawFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace kx470::viewer {

class PlainGlyphs {
public:
    // Draws text inside box, aligned left or right (Qt::AlignLeft, Qt::AlignRight) and centred
    // vertically, in the painter's pen. False, having drawn nothing, when the font lacks one of
    // its characters or the text does not fit: the caller then draws it the usual way (fallback
    // fonts, clipping).
    bool Draw(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text, const QFont& font);

private:
    QFont m_font;
    QRawFont m_raw;
};

}  // namespace kx470::viewer
