// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/CursorReadout.h"

#include <QPainter>
#include <QSizePolicy>

#include <algorithm>

namespace kx470::viewer {

namespace {

// Paints lines of text that it wraps itself. SetText() and a resize both run Wrap(), which splits
// m_text into m_shown for the present width and keeps the number of lines in m_lines; sizeHint()
// makes a height of that number and paintEvent() draws m_shown. Wrapping, size hint and painting
// all count on this same margin.
constexpr int kMargin = 3;

}  // namespace

CursorReadout::CursorReadout(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(tr("Cursors"));
}

void CursorReadout::SetText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    setAccessibleDescription(text);
    Wrap();
    update();
}

void CursorReadout::resizeEvent(QResizeEvent*) { Wrap(); }

void CursorReadout::Wrap() {
    const QFontMetrics metrics = fontMetrics();
    const int room = std::max(1, width() - 2 * kMargin);
    m_shown.clear();
    for (QString line : m_text.split(QLatin1Char('\n'))) {
        while (metrics.horizontalAdvance(line) > room) {
            // The longest start that fits, ended at a space.
            qsizetype cut = -1;
            // Remembers the last space whose start still fits and stops at the first that does
            // not. A space at position 0 is no place to cut: it would give an empty line.
            for (qsizetype at = line.indexOf(QLatin1Char(' ')); at > 0; at = line.indexOf(QLatin1Char(' '), at + 1)) {
                if (metrics.horizontalAdvance(line.left(at)) > room) break;
                cut = at;
            }
            if (cut <= 0) break;  // one word wider than the panel: cut off at its edge
            m_shown << line.left(cut);
            // The space at the cut is dropped, and the rest is always shorter, so the loop ends.
            line = line.mid(cut + 1);
        }
        m_shown << line;
    }
    // One line of text still keeps room for three; three lines of which one wraps once make four,
    // and only then is the layout told.
    const int lines = std::max<int>(kLines, static_cast<int>(m_shown.size()));
    if (lines != m_lines) {
        m_lines = lines;
        updateGeometry();
    }
}

QSize CursorReadout::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    return {
        metrics.horizontalAdvance(QStringLiteral("A to B: 65535 records, run time B \u2212 A: -65535")) + 2 * kMargin,
        m_lines * metrics.lineSpacing() + 2 * kMargin};
}

// No minimum width, so the panel can be made narrower than its text, which then wraps.
QSize CursorReadout::minimumSizeHint() const { return {0, sizeHint().height()}; }

void CursorReadout::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics = fontMetrics();
    // drawText() takes the baseline, so the first line starts an ascent below the margin.
    int y = kMargin + metrics.ascent();
    for (const QString& line : m_shown) {
        p.drawText(kMargin, y, line);
        y += metrics.lineSpacing();
    }
}

}  // namespace kx470::viewer
