// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/PlotPainter.h"

#include <QFontMetrics>
#include <QPen>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <functional>

#include "render/ChannelLine.h"
#include "render/ChannelStyle.h"
#include "render/LimitMarks.h"
#include "render/OverlayLines.h"
#include "render/Theme.h"

namespace kx470::render {

namespace {

// How much of its colour a line keeps while another one is highlighted.
constexpr double kDimmed = 0.3;

void PaintPaneFrame(QPainter& p, const PlotLayout& l, const Pane& pane, int lh, const PlotColors& colors) {
    const QRect& a = pane.area;
    p.setPen(QPen(colors.grid, 0));
    for (const double v : l.xTicks.values) {
        const int x = static_cast<int>(std::floor(l.TickPixelX(v)));
        if (x >= a.left() && x <= a.right()) p.drawLine(x, a.top(), x, a.bottom());
    }
    for (const double v : pane.ticks.values) {
        const int y = static_cast<int>(std::floor(pane.y.ToPixel(v)));
        p.drawLine(a.left(), y, a.right(), y);
    }
    // The frame lies just outside the area, so it never hides a line on the area's edge.
    p.setPen(QPen(colors.frame, 0));
    p.drawRect(a.adjusted(-1, -1, 0, 0));

    p.setPen(colors.text);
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

// The swatch shows the line's dash pattern where the lines are drawn with it.
void PaintLegend(QPainter& p, const PlotFrame& frame, const PlotColors& colors) {
    const PlotLayout& l = frame.layout;
    if (!l.legendShown) return;
    for (std::size_t i = 0; i < l.panes.size(); ++i) {
        const Pane& pane = l.panes[i];
        for (std::size_t k = 0; k < pane.channels.size(); ++k) {
            const std::size_t channel = pane.channels[k];
            const QRect e = l.LegendEntry(i, k);
            const QColor color = ChannelColor(channel, frame.theme);
            const int middle = e.top() + e.height() / 2;
            if (frame.dashes && ChannelDash(channel) != LineDash::Solid) {
                p.setPen(LinePen(color, ChannelDash(channel)));
                for (int y = middle - 1; y <= middle; ++y) p.drawLine(e.left(), y, e.left() + 17, y);
            } else {
                p.fillRect(QRect(e.left(), middle - 2, 18, 4), color);
            }
            p.setPen(colors.text);
            p.drawText(e.adjusted(24, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       LegendName(channel, frame.inputNames));
        }
    }
}

void PaintXAxis(QPainter& p, const PlotLayout& l, int lh, const PlotColors& colors) {
    if (l.panes.empty()) return;
    const QRect& bottom = l.panes.back().area;
    p.setPen(colors.text);
    for (std::size_t i = 0; i < l.xTicks.values.size(); ++i) {
        const double v = l.xTicks.values[i];
        const int x = static_cast<int>(std::floor(l.TickPixelX(v)));
        if (x < bottom.left() || x > bottom.right()) continue;
        p.drawLine(x, bottom.bottom() + 2, x, bottom.bottom() + 5);
        const QString label = i < static_cast<std::size_t>(l.xTickLabels.size())
                                  ? l.xTickLabels[static_cast<qsizetype>(i)]
                                  : TickLabel(v, l.xTicks.step);
        p.drawText(QRect(x - 100, bottom.bottom() + 6, 200, lh), Qt::AlignHCenter | Qt::AlignTop, label);
    }
    // Centred under the panes; a title wider than they are (a clock's source) may use the whole
    // picture's width before it is cut short.
    const int titleWidth = p.fontMetrics().horizontalAdvance(l.xTitle);
    QRect title(bottom.left(), bottom.bottom() + 8 + lh, bottom.width(), lh);
    if (titleWidth > title.width()) {
        title.setWidth(std::min(titleWidth, l.bounds.width()));
        title.moveLeft(
            std::clamp(bottom.center().x() - title.width() / 2, l.bounds.left(), l.bounds.right() + 1 - title.width()));
    }
    p.drawText(title, Qt::AlignCenter, p.fontMetrics().elidedText(l.xTitle, Qt::ElideRight, title.width()));
}

// The lines of a pane in the device's pixels: the highlighted one last, 2 pixels wide (its
// 1-pixel line's pixels and their neighbours to the right and below, so it is as faithful to the
// records as the 1-pixel line is).
void PaintLines(QPainter& painter, const PlotFrame& frame, const Pane& pane,
                const std::function<QColor(std::size_t)>& color) {
    painter.save();
    const double ratio = frame.layout.pixelRatio;
    painter.scale(1.0 / ratio, 1.0 / ratio);
    for (const std::size_t c : pane.channels) {
        if (frame.highlighted != c) DrawChannelLine(painter, frame.lines[c], pane.deviceArea, color(c));
    }
    if (frame.highlighted &&
        std::find(pane.channels.begin(), pane.channels.end(), *frame.highlighted) != pane.channels.end()) {
        const std::size_t c = *frame.highlighted;
        for (const QPoint offset : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)})
            DrawChannelLine(painter, frame.lines[c], pane.deviceArea, color(c), offset);
    }
    painter.restore();
}

// The records outside a pane's limits, under its grid and lines.
void PaintLimitShades(QPainter& painter, const PlotFrame& frame, std::size_t pane) {
    const QColor shade = LimitShadeColor(frame.theme);
    for (const LimitShade& s : frame.limits.shades) {
        if (s.pane == pane) painter.fillRect(s.rect, shade);
    }
}

// A pane's limits, each a dashed line in its channel's colour with its value, under the lines
// so that no record's pixel is hidden by one.
void PaintLimitLines(QPainter& painter, const PlotFrame& frame, std::size_t pane,
                     const std::function<QColor(std::size_t)>& color) {
    const QRect& a = frame.layout.panes[pane].area;
    for (const LimitMark& m : frame.limits.marks) {
        if (m.pane != pane) continue;
        painter.setPen(LimitPen(color(m.channel), frame.limits.dash));
        if (m.inPane) painter.drawLine(a.left(), m.y, a.right(), m.y);
        painter.drawText(m.label, Qt::AlignLeft | Qt::AlignVCenter, m.text);
    }
}

// Each name in its line's colour, with its leader from the pane's edge.
void PaintNames(QPainter& painter, const PlotFrame& frame, const std::function<QColor(std::size_t)>& color) {
    for (const DirectLabel& label : frame.labels) {
        const QColor c = color(label.channel);
        painter.setPen(QPen(c, 0));
        painter.drawLine(label.from, QPoint(label.rect.left() - 2, label.rect.top() + label.rect.height() / 2));
        painter.drawText(label.rect, Qt::AlignLeft | Qt::AlignVCenter, InputName(label.channel));
    }
}

}  // namespace

void PaintPlot(QPainter& painter, const PlotFrame& frame) {
    const PlotLayout& l = frame.layout;
    const PlotColors colors = ColorsFor(frame.theme);
    const std::function<QColor(std::size_t)> lineColor = [&](std::size_t c) {
        const QColor own = ChannelColor(c, frame.theme);
        return frame.highlighted && *frame.highlighted != c ? Blend(own, colors.background, kDimmed) : own;
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(l.bounds.united(frame.fileKey), colors.background);
    PaintFileKey(painter, frame, colors);
    const int lh = QFontMetrics(painter.font()).height();
    for (std::size_t i = 0; i < l.panes.size(); ++i) {
        const Pane& pane = l.panes[i];
        PaintLimitShades(painter, frame, i);
        PaintPaneFrame(painter, l, pane, lh, colors);
        PaintLimitLines(painter, frame, i, lineColor);
        PaintOverlayLines(painter, frame, pane, lineColor, colors);
        PaintLines(painter, frame, pane, lineColor);
        if (frame.noRecords) {
            painter.setPen(colors.text);
            painter.drawText(pane.area, Qt::AlignCenter, QStringLiteral("No records"));
        }
    }
    PaintNames(painter, frame, lineColor);
    PaintLegend(painter, frame, colors);
    PaintXAxis(painter, l, lh, colors);
    painter.restore();
}

void RenderPlot(QPainter& painter, const QRect& bounds, const LogColumns& columns, const PlotView& view,
                const plot::DecimationCache* cache) {
    const QPaintDevice* device = painter.device();
    const double ratio = device != nullptr ? device->devicePixelRatioF() : 1.0;
    PaintPlot(painter, PreparePlot(bounds, painter.font(), columns, view, cache, ratio));
}

}  // namespace kx470::render
