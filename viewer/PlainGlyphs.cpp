// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/PlainGlyphs.h"

#include <QGlyphRun>
#include <QList>
#include <QPainter>
#include <QPointF>

namespace kx470::viewer {

// Places a text's glyphs side by side by adding up the font's advances, then draws them as one
// glyph run; each check that can return false comes before the painter is touched.
bool PlainGlyphs::Draw(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text,
                       const QFont& font) {
    if (text.isEmpty()) return true;
    // Building a raw font is the costly part, so it is kept until another font is asked for.
    if (font != m_font || !m_raw.isValid()) {
        m_font = font;
        m_raw = QRawFont::fromFont(font);
    }
    if (!m_raw.isValid()) return false;
    const QList<quint32> glyphs = m_raw.glyphIndexesForString(text);
    // Glyph 0 stands for a missing character, and one glyph per UTF-16 unit is required, so a
    // surrogate pair is turned down too.
    if (glyphs.size() != text.size() || glyphs.contains(0u)) return false;
    const QList<QPointF> advances = m_raw.advancesForGlyphIndexes(glyphs);
    QList<QPointF> positions(glyphs.size());
    qreal width = 0;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        positions[i] = QPointF(width, 0);
        width += advances[i].x();
    }
    if (width > box.width()) return false;
    QGlyphRun run;
    run.setRawFont(m_raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    const qreal x = alignment & Qt::AlignRight ? box.right() - width : box.left();
    const qreal y = box.top() + (box.height() - (m_raw.ascent() + m_raw.descent())) / 2 + m_raw.ascent();
    painter.drawGlyphRun(QPointF(x, y), run);
    return true;
}

}  // namespace kx470::viewer
