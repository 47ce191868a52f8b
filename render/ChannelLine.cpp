// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/ChannelLine.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace kx470::render {

namespace {

// Strokes of up to this many neighbouring columns are drawn as the rectangle they all cover
// and, above and below it, what each covers beyond it. Where every column spans most of the
// pane (noisy records in a full view) that fills a few wide rectangles instead of a tall one
// per column, which costs the painter far less; where columns overlap little it changes nothing.
constexpr std::size_t kJoinedColumns = 16;

// floor(v) as an int. std::floor is a library call on baseline x86-64, and this runs for
// every stroke; far outside any picture v is held at a bound, which keeps the conversion defined.
int Floor(double v) {
    constexpr double kFar = 1e9;
    v = std::clamp(v, -kFar, kFar);
    const int i = static_cast<int>(v);
    return i - (v < i ? 1 : 0);
}

struct ColumnStroke {
    int x;
    int top;
    int bottom;
};

// Appends the strokes of neighbouring columns: their common rows as one rectangle, the rest of
// each column as rectangles of its own.
void JoinStrokes(const ColumnStroke* s, std::size_t n, std::vector<QRect>& out) {
    int top = INT_MIN;
    int bottom = INT_MAX;
    for (std::size_t i = 0; i < n; ++i) {
        top = std::max(top, s[i].top);
        bottom = std::min(bottom, s[i].bottom);
    }
    if (n < 2 || top > bottom) {
        for (std::size_t i = 0; i < n; ++i) out.emplace_back(s[i].x, s[i].top, 1, s[i].bottom - s[i].top + 1);
        return;
    }
    out.emplace_back(s[0].x, top, static_cast<int>(n), bottom - top + 1);
    for (std::size_t i = 0; i < n; ++i) {
        if (s[i].top < top) out.emplace_back(s[i].x, s[i].top, 1, top - s[i].top);
        if (s[i].bottom > bottom) out.emplace_back(s[i].x, bottom + 1, 1, s[i].bottom - bottom);
    }
}

}  // namespace

void ChannelLine::clear() {
    strokes.clear();
    steps.clear();
    points.clear();
    polylineEnds.clear();
    dashed = false;
}

StrokeRows RowsOf(double top, double bottom) {
    const int first = -Floor(0.5 - top);  // ceil(top - 0.5)
    const int last = Floor(bottom - 0.5);
    if (first <= last) return {first, last};
    const int middle = Floor((top + bottom) / 2);
    return {middle, middle};
}

template <class T>
void StrokeRowsOf(const std::vector<T>& values, const plot::BasicMinMaxPyramid<T>* pyramid, const plot::LinePlan& plan,
                  const LineGeometry& g, std::vector<plot::StrokeSpan>& spans, std::vector<StrokeRows>& rows) {
    plot::StrokeSpans(values, pyramid, plan, spans);
    rows.resize(spans.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
        // Higher values lie higher up: a span's top is its highest value. Beyond the pane's
        // values, clipped away.
        const StrokeRows r =
            RowsOf(g.yMap.ToPixel(spans[i].hi * g.displayScale), g.yMap.ToPixel(spans[i].lo * g.displayScale));
        rows[i] = {std::max(r.top, g.area.top()), std::min(r.bottom, g.area.bottom())};
    }
}

void HideCoveredRows(const std::vector<std::vector<StrokeRows>*>& lines) {
    if (lines.empty()) return;
    const std::size_t columns = lines.front()->size();
    for (std::size_t i = 0; i < columns; ++i) {
        // What the lines drawn later cover, from the last one back: one run of rows.
        StrokeRows covered{1, 0};
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            StrokeRows& r = (**it)[i];
            if (r.top > r.bottom) continue;
            const StrokeRows whole = r;
            if (covered.top <= covered.bottom) {
                if (covered.top <= r.top && r.bottom <= covered.bottom) {
                    r = {1, 0};
                } else if (covered.top <= r.top && r.top <= covered.bottom) {
                    r.top = covered.bottom + 1;
                } else if (covered.top <= r.bottom && r.bottom <= covered.bottom) {
                    r.bottom = covered.top - 1;
                }
            }
            if (covered.top > covered.bottom) {
                covered = whole;
            } else if (whole.top <= covered.bottom + 1 && covered.top <= whole.bottom + 1) {
                covered = {std::min(covered.top, whole.top), std::max(covered.bottom, whole.bottom)};
            } else if (whole.bottom - whole.top > covered.bottom - covered.top) {
                covered = whole;  // apart from it: the taller run is kept
            }
        }
    }
}

template <class T>
void TraceChannelLine(const std::vector<T>& values, const std::vector<StrokeRows>& rows, const plot::LinePlan& plan,
                      const LineGeometry& g, bool dashed, ChannelLine& out) {
    out.clear();
    out.dashed = dashed;
    std::array<ColumnStroke, kJoinedColumns> group;
    std::size_t grouped = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].top > rows[i].bottom) continue;
        const int x = g.left + static_cast<int>(plan.strokes[i]);
        if (grouped == kJoinedColumns || (grouped > 0 && group[grouped - 1].x + 1 != x)) {
            JoinStrokes(group.data(), grouped, out.strokes);
            grouped = 0;
        }
        group[grouped++] = {x, rows[i].top, rows[i].bottom};
    }
    JoinStrokes(group.data(), grouped, out.strokes);

    const T* v = values.data();
    const auto point = [&](std::uint32_t r) {
        return QPointF(g.left + g.xMap.ToPixel(g.x->At(r)), g.yMap.ToPixel(v[r] * g.displayScale));
    };
    if (!dashed) {
        for (const plot::LinePlan::Gap& gap : plan.gaps) {
            // The step's part over the gap, cut exactly at its edges: the painter places a line's
            // ends to a 64th of a pixel, which on a steep step moves rows by many pixels; at an
            // edge of whole pixels nothing moves.
            const QPointF a = point(gap.record);
            const QPointF b = point(gap.record + 1);
            const double from = std::max(a.x(), static_cast<double>(g.left + static_cast<int>(gap.first)));
            const double to = std::min(b.x(), static_cast<double>(g.left + static_cast<int>(gap.last) + 1));
            const auto at = [&](double x) {
                return QPointF(x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x()));
            };
            const QRect columns(g.left + static_cast<int>(gap.first), g.area.top(),
                                static_cast<int>(gap.last - gap.first) + 1, g.area.height());
            out.steps.push_back({QLineF(at(from), at(to)), columns});
        }
        return;
    }
    for (const plot::LinePlan::Run& run : plan.runs) {
        for (std::uint32_t r = run.first; r <= run.last; ++r) out.points.push_back(point(r));
        out.polylineEnds.push_back(out.points.size());
    }
}

template void StrokeRowsOf(const std::vector<std::int16_t>&, const plot::MinMaxPyramid*, const plot::LinePlan&,
                           const LineGeometry&, std::vector<plot::StrokeSpan>&, std::vector<StrokeRows>&);
template void StrokeRowsOf(const std::vector<std::int32_t>&, const plot::WideMinMaxPyramid*, const plot::LinePlan&,
                           const LineGeometry&, std::vector<plot::StrokeSpan>&, std::vector<StrokeRows>&);
template void TraceChannelLine(const std::vector<std::int16_t>&, const std::vector<StrokeRows>&, const plot::LinePlan&,
                               const LineGeometry&, bool, ChannelLine&);
template void TraceChannelLine(const std::vector<std::int32_t>&, const std::vector<StrokeRows>&, const plot::LinePlan&,
                               const LineGeometry&, bool, ChannelLine&);

QPen LinePen(const QColor& color, LineDash dash) {
    QPen pen(color, 1.0);
    pen.setCosmetic(true);
    if (dash == LineDash::Dashed) pen.setDashPattern({6.0, 3.0});
    return pen;
}

void DrawChannelLine(QPainter& painter, const ChannelLine& line, const QRect& area, const QColor& color,
                     QPoint offset) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.translate(offset);
    const QRect clip = area.translated(-offset);  // the pane, where the painter is shifted to
    painter.setClipRect(clip, Qt::IntersectClip);
    // Dashed, the polylines run through every record (they lie columns apart) and each record's
    // own pixel is inked; a record without neighbours is drawn as its stroke alone.
    if (!line.strokes.empty() && (!line.dashed || line.points.empty())) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRects(line.strokes.data(), static_cast<int>(line.strokes.size()));
    }
    painter.setPen(LinePen(color, line.dashed ? LineDash::Dashed : LineDash::Solid));
    painter.setBrush(Qt::NoBrush);
    // A step cut at its gap's edges stays within a pixel of it; clipped to the gap, its pixels
    // are the gap's alone. Rectangles keep the painter on its quick path for clipped lines.
    for (const ChannelLine::Step& step : line.steps) {
        painter.setClipRect(step.columns & clip);
        painter.drawLine(step.line);
    }
    std::size_t from = 0;
    for (const std::size_t to : line.polylineEnds) {
        painter.drawPolyline(line.points.data() + from, static_cast<int>(to - from));
        from = to;
    }
    if (line.dashed) {
        // The pixel the solid line puts each record in, so that a gap never hides a record.
        for (const QPointF& p : line.points) painter.fillRect(QRect(Floor(p.x()), Floor(p.y()), 1, 1), color);
    }
    painter.restore();
}

}  // namespace kx470::render
