// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/CursorReadout.h"

#include <QPainter>
#include <QSizePolicy>

namespace kx470::viewer {

namespace {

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
    update();
}

QSize CursorReadout::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    return {
        metrics.horizontalAdvance(QStringLiteral("A to B: 65535 records, run time B \u2212 A: -65535")) + 2 * kMargin,
        kLines * metrics.lineSpacing() + 2 * kMargin};
}

QSize CursorReadout::minimumSizeHint() const { return {0, sizeHint().height()}; }

void CursorReadout::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics = fontMetrics();
    int y = kMargin + metrics.ascent();
    const QStringList lines = m_text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size() && i < kLines; ++i, y += metrics.lineSpacing()) p.drawText(kMargin, y, lines[i]);
}

}  // namespace kx470::viewer
