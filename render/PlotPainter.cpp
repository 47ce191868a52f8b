// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/PlotPainter.h"

#include <QFontMetrics>
#include <QPen>
#include <QPointF>

#include <cmath>

#include "render/ChannelStyle.h"
#include "render/LineDrawing.h"

namespace kx470::render {

namespace {

const QColor kGrid(0xe4, 0xe4, 0xe4);
const QColor kFrame(0x80, 0x80, 0x80);
const QColor kText(0x20, 0x20, 0x20);

QString ChannelName(std::size_t c) {
    return QString::fromLatin1(kChannels[c].name.data(), static_cast<int>(kChannels[c].name.size()));
}

void PaintPaneFrame(QPainter& p, const PlotLayout& l, const Pane& pane, int lh) {
    const QRect& a = pane.area;
    p.setPen(QPen(kGrid, 0));
    for (const double v : l.xTicks.values) {
        const int x = static_cast<int>(std::floor(l.PixelX(v)));
        if (x >= a.left() && x <= a.right()) p.drawLine(x, a.top(), x, a.bottom());
    }
    for (const double v : pane.ticks.values) {
        const int y = static_cast<int>(std::floor(pane.y.ToPixel(v)));
        p.drawLine(a.left(), y, a.right(), y);
    }
    // The frame lies just outside the area, so it never hides a line on the area's edge.
    p.setPen(QPen(kFrame, 0));
    p.drawRect(a.adjusted(-1, -1, 0, 0));

    p.setPen(kText);
    const QFontMetrics fm(p.font());
    for (const double v : pane.ticks.values) {
        const int y = static_cast<int>(std::floor(pane.y.ToPixel(v)));
        p.drawLine(a.left() - 5, y, a.left() - 2, y);
        const QRect label(l.bounds.left(), y - lh / 2, a.left() - 8 - l.bounds.left(), lh);
        p.drawText(label, Qt::AlignRight | Qt::AlignVCenter, TickLabel(v, pane.ticks.step));
    }
    p.save();
    p.translate(l.bounds.left() + 2, a.top() + a.height() / 2.0);
    p.rotate(-90);
    // A low pane's title may reach into the gaps beside it; beyond that it is shortened.
    const int room = a.height() + lh;
    p.drawText(QRectF(-room / 2.0, 0, room, lh), Qt::AlignCenter | Qt::TextDontClip,
               fm.elidedText(PaneTitle(pane.kind), Qt::ElideRight, room));
    p.restore();
}

void PaintLegend(QPainter& p, const PlotLayout& l) {
    p.setPen(kText);
    for (std::size_t i = 0; i < l.panes.size(); ++i) {
        const Pane& pane = l.panes[i];
        for (std::size_t k = 0; k < pane.channels.size(); ++k) {
            const std::size_t channel = pane.channels[k];
            const QRect e = l.LegendEntry(i, k);
            p.fillRect(QRect(e.left(), e.top() + e.height() / 2 - 2, 18, 4), ChannelColor(channel));
            p.drawText(e.adjusted(24, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, ChannelName(channel));
        }
    }
}

void PaintXAxis(QPainter& p, const PlotLayout& l, int lh) {
    if (l.panes.empty()) return;
    const QRect& bottom = l.panes.back().area;
    p.setPen(kText);
    for (const double v : l.xTicks.values) {
        const int x = static_cast<int>(std::floor(l.PixelX(v)));
        if (x < bottom.left() || x > bottom.right()) continue;
        p.drawLine(x, bottom.bottom() + 2, x, bottom.bottom() + 5);
        p.drawText(QRect(x - 100, bottom.bottom() + 6, 200, lh), Qt::AlignHCenter | Qt::AlignTop,
                   TickLabel(v, l.xTicks.step));
    }
    p.drawText(QRect(bottom.left(), bottom.bottom() + 8 + lh, bottom.width(), lh), Qt::AlignCenter, l.xTitle);
}

}  // namespace

void PaintPlot(QPainter& painter, const PlotFrame& frame, const LogColumns& columns) {
    const PlotLayout& l = frame.layout;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(l.bounds, Qt::white);
    const int lh = QFontMetrics(painter.font()).height();
    const plot::RecordX x(columns, l.axis);
    LineScratch scratch;  // one for all lines of the frame
    for (const Pane& pane : l.panes) {
        PaintPaneFrame(painter, l, pane, lh);
        for (const std::size_t c : pane.channels) {
            const LineGeometry g{pane.area, &x, l.x, l.areaLeft, pane.y, DisplayScale(c)};
            if (!frame.decimated)
                DrawPolyline(painter, g, frame.lines[c], ChannelColor(c));
            else if (frame.quickLines)
                DrawQuickLine(painter, g, frame.lines[c], ChannelColor(c));
            else
                DrawDecimatedLine(painter, g, frame.lines[c], ChannelColor(c), scratch);
        }
        if (frame.noRecords) {
            painter.setPen(kText);
            painter.drawText(pane.area, Qt::AlignCenter, QStringLiteral("No records"));
        }
    }
    PaintLegend(painter, l);
    PaintXAxis(painter, l, lh);
    painter.restore();
}

void RenderPlot(QPainter& painter, const QRect& bounds, const LogColumns& columns, const PlotView& view,
                const plot::DecimationCache* cache) {
    PaintPlot(painter, PreparePlot(bounds, painter.font(), columns, view, cache), columns);
}

}  // namespace kx470::render
