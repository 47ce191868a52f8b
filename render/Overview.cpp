// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/Overview.h"

#include <QPen>

#include <algorithm>
#include <cmath>

#include "plot/MinMaxPyramid.h"
#include "render/ChannelStyle.h"
#include "render/YMapping.h"

namespace kx470::render {

namespace {

// Builds and paints a strip that shows one channel's line over the whole file. PrepareOverview
// fixes the strip's geometry, settles whether there is a channel to draw, and passes its values to
// TraceOverview, which leaves a line in device pixels in the OverviewFrame. PaintOverview then
// draws from that frame, so it has to be prepared first. The view's range enters only at painting,
// so moving the view needs no new trace.
int Round(double v) { return static_cast<int>(std::lround(v)); }

// The strip's line from one channel's values (a file's column or a power column).
template <class T>
void TraceOverview(OverviewFrame& f, const LogColumns& columns, plot::XAxis axis, const std::vector<T>& values,
                   const plot::BasicMinMaxPyramid<T>* pyramid, std::size_t c) {
    const auto m =
        pyramid != nullptr ? pyramid->Span(0, values.size()) : plot::ScanMinMax(values.data(), 0, values.size());
    double lo = m.min * DisplayScale(c);
    double hi = m.max * DisplayScale(c);
    // A constant channel would give a range of no height: one that stays at 5 gets 4 to 6, which
    // puts its line mid-strip.
    if (!(hi > lo)) {
        lo -= 1.0;
        hi += 1.0;
    }
    // The line in the device's own pixels, as a plot's lines are.
    const double ratio = f.pixelRatio;
    const int deviceLeft = Round(f.area.left() * ratio);
    // QRect's right() is the last column itself, hence the + 1. Both edges are rounded, not the
    // width: columns 10 to 109 at ratio 1.5 give 15 to 165, so 150 device pixels.
    const int deviceWidth = std::max(1, Round((f.area.right() + 1) * ratio) - deviceLeft);
    const int deviceTop = Round(f.area.top() * ratio);
    const int deviceHeight = std::max(2, Round((f.area.bottom() + 1) * ratio) - deviceTop);
    const plot::RecordX rx(columns, axis);
    const plot::XMapping deviceX(f.x.x0(), f.x.x1(), deviceWidth);
    const LineGeometry g{QRect(deviceLeft, deviceTop, deviceWidth, deviceHeight),
                         &rx,
                         deviceX,
                         deviceLeft,
                         YMapping(lo, hi, deviceTop, deviceHeight),
                         DisplayScale(c)};
    // The plan is an input of the rows, and both are inputs of the line, so these three calls keep
    // this order.
    plot::PlanLines(rx, deviceX, f.plan);
    StrokeRowsOf(values, pyramid, f.plan, g, f.spans, f.rows);
    TraceChannelLine(values, f.rows, f.plan, g, false, f.line);
}

}  // namespace

void PrepareOverview(OverviewFrame& f, const QRect& bounds, int left, int right, const LogColumns& columns,
                     plot::XAxis axis, double x0, double x1, std::optional<std::size_t> channel,
                     const plot::DecimationCache* cache, Theme theme, double pixelRatio) {
    f.bounds = bounds;
    // right is clamped against the already clamped left, so the area keeps at least one column
    // even when the two arrive swapped.
    left = std::clamp(left, bounds.left(), bounds.right());
    right = std::clamp(right, left, bounds.right());
    f.area = QRect(QPoint(left, bounds.top() + 2), QPoint(right, bounds.bottom() - 2));
    f.axis = axis;
    f.x = plot::XMapping(x0, x1 > x0 ? x1 : x0 + 1.0, std::max(1, f.area.width()));
    f.pixelRatio = pixelRatio > 0.0 ? pixelRatio : 1.0;
    f.theme = theme;
    // Cleared before the early return below, so a reused frame can't show the previous channel's
    // line.
    f.line.clear();
    // PaintOverview draws a line only if this is set; an empty file or an index out of range
    // resets it.
    f.channel = columns.size() > 0 && channel && *channel < measure::kAllChannelCount ? channel : std::nullopt;
    if (!f.channel || f.area.height() < 2) return;
    // A cache built from other columns would supply another file's extremes; identity is tested by
    // address.
    if (cache != nullptr && &cache->columns() != &columns) cache = nullptr;
    const std::size_t c = *f.channel;
    // Without a cache a power channel's values are computed for the strip.
    plot::PowerColumns power;
    if (cache == nullptr && measure::IsPower(c))
        power[c - kChannelCount] = measure::PowerColumn(columns, c - kChannelCount);
    plot::WithChannelValues(c, columns, cache, &power, [&](const auto& values, const auto* pyramid) {
        TraceOverview(f, columns, axis, values, pyramid, c);
    });
}

void PaintOverview(QPainter& p, const OverviewFrame& f, double viewX0, double viewX1) {
    const PlotColors colors = ColorsFor(f.theme);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(f.bounds, colors.background);
    if (f.channel) {
        p.save();
        // The line is in device pixels, so the painter's scale is undone: at ratio 2 a unit
        // becomes half a layout pixel.
        p.scale(1.0 / f.pixelRatio, 1.0 / f.pixelRatio);
        const QRect deviceArea(
            QPoint(Round(f.area.left() * f.pixelRatio), Round(f.area.top() * f.pixelRatio)),
            QPoint(Round((f.area.right() + 1) * f.pixelRatio) - 1, Round((f.area.bottom() + 1) * f.pixelRatio) - 1));
        DrawChannelLine(p, f.line, deviceArea, ChannelColor(*f.channel, f.theme));
        p.restore();
    }
    // Outside the view the strip is veiled; the view's range has a frame.
    const int from = std::clamp(static_cast<int>(std::floor(f.PixelX(viewX0))), f.area.left(), f.area.right());
    const int to = std::clamp(static_cast<int>(std::ceil(f.PixelX(viewX1))) - 1, from, f.area.right());
    QColor veil = colors.background;
    veil.setAlpha(0xa0);
    p.fillRect(QRect(QPoint(f.area.left(), f.bounds.top()), QPoint(from - 1, f.bounds.bottom())), veil);
    p.fillRect(QRect(QPoint(to + 1, f.bounds.top()), QPoint(f.area.right(), f.bounds.bottom())), veil);
    // A pen of width 0 is cosmetic in Qt: one device pixel wide under any scale.
    p.setPen(QPen(colors.frame, 0));
    p.drawRect(QRect(QPoint(from, f.bounds.top()), QPoint(to, f.bounds.bottom())).adjusted(0, 0, 0, 0));
    p.setPen(QPen(colors.grid, 0));
    p.drawLine(f.bounds.left(), f.bounds.bottom(), f.bounds.right(), f.bounds.bottom());
    p.restore();
}

}  // namespace kx470::render
