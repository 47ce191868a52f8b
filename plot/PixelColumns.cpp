// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/PixelColumns.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kx470::plot {

namespace {

// A column with records, or a neighbour outside the view standing for its own column.
struct Occupied {
    std::int64_t column;
    std::uint32_t first;
    std::uint32_t last;
    bool inView;
};

}  // namespace

void PlanLines(const RecordX& x, const XMapping& mapping, LinePlan& plan) {
    const int width = mapping.width();
    const std::size_t count = x.size();
    plan.starts.resize(static_cast<std::size_t>(width) + 1);
    plan.crossings.resize(static_cast<std::size_t>(width) + 1);
    plan.strokes.clear();
    plan.runs.clear();
    plan.gaps.clear();
    std::size_t from = 0;
    for (int c = 0; c <= width; ++c) {
        // A record lies in column floor(ToPixel(x)), where the painter puts a point at its pixel
        // position; ToX(c) may differ from that edge in the last bit, which the records at the
        // edge settle.
        const std::size_t previous = from;
        from = x.FirstAtOrAfter(mapping.ToX(c), from);
        while (from > previous && mapping.ToPixel(x.At(from - 1)) >= c) --from;
        while (from < count && mapping.ToPixel(x.At(from)) < c) ++from;
        plan.starts[static_cast<std::size_t>(c)] = static_cast<std::uint32_t>(from);
    }
    for (int c = 0; c <= width; ++c) {
        const std::uint32_t after = plan.starts[static_cast<std::size_t>(c)];
        double share = -1.0;
        if (after > 0 && after < count) {
            const double a = mapping.ToPixel(x.At(after - 1));
            const double b = mapping.ToPixel(x.At(after));
            share = std::clamp((c - a) / (b - a), 0.0, 1.0);
        }
        plan.crossings[static_cast<std::size_t>(c)] = share;
    }

    // The occupied columns from left to right, the neighbours outside the view at their own
    // columns. Consecutive entries hold consecutive records: the line steps from one to the next.
    std::vector<Occupied> occupied;
    const auto outside = [&](std::uint32_t record) {
        const double p = std::floor(mapping.ToPixel(x.At(record)));
        return static_cast<std::int64_t>(std::clamp(p, -1e15, 1e15));
    };
    const std::uint32_t first = plan.starts.front();
    const std::uint32_t end = plan.starts.back();
    if (first > 0) occupied.push_back({std::min<std::int64_t>(outside(first - 1), -1), first - 1, first - 1, false});
    for (int c = 0; c < width; ++c) {
        const std::uint32_t b = plan.starts[static_cast<std::size_t>(c)];
        const std::uint32_t e = plan.starts[static_cast<std::size_t>(c) + 1];
        if (b < e) occupied.push_back({c, b, e - 1, true});
    }
    if (end < count) occupied.push_back({std::max<std::int64_t>(outside(end), width), end, end, false});

    for (std::size_t i = 0; i < occupied.size(); ++i) {
        const Occupied& o = occupied[i];
        if (o.inView) plan.strokes.push_back(static_cast<std::uint32_t>(o.column));
        if (i + 1 < occupied.size() && occupied[i + 1].column - o.column > 1) {
            // A step over columns without records: part of a polyline.
            const Occupied& next = occupied[i + 1];
            if (!plan.runs.empty() && plan.runs.back().last == o.last)
                plan.runs.back().last = next.first;
            else
                plan.runs.push_back({o.last, next.first});
            const std::int64_t from = std::max<std::int64_t>(o.column + 1, 0);
            const std::int64_t to = std::min<std::int64_t>(next.column - 1, width - 1);
            if (from <= to)
                plan.gaps.push_back({static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to), o.last});
        }
    }
}

template <class T>
void StrokeSpans(const std::vector<T>& values, const BasicMinMaxPyramid<T>* pyramid, const LinePlan& plan,
                 std::vector<StrokeSpan>& spans) {
    spans.resize(plan.strokes.size());
    const T* v = values.data();
    // The line's value where it crosses edge c, or none.
    const auto crossing = [&](std::size_t c, double& value) {
        const double share = plan.crossings[c];
        if (share < 0.0) return false;
        const std::uint32_t after = plan.starts[c];
        value = v[after - 1] + (static_cast<double>(v[after]) - v[after - 1]) * share;
        return true;
    };
    for (std::size_t i = 0; i < plan.strokes.size(); ++i) {
        const std::size_t c = plan.strokes[i];
        const std::uint32_t b = plan.starts[c];
        const std::uint32_t e = plan.starts[c + 1];
        const MinMaxOf<T> m = pyramid != nullptr ? pyramid->Span(b, e) : ScanMinMax(v, b, e);
        StrokeSpan s{static_cast<double>(m.min), static_cast<double>(m.max)};
        double edge = 0.0;
        if (crossing(c, edge)) {
            s.lo = std::min(s.lo, edge);
            s.hi = std::max(s.hi, edge);
        }
        if (crossing(c + 1, edge)) {
            s.lo = std::min(s.lo, edge);
            s.hi = std::max(s.hi, edge);
        }
        spans[i] = s;
    }
}

template void StrokeSpans(const std::vector<std::int16_t>&, const MinMaxPyramid*, const LinePlan&,
                          std::vector<StrokeSpan>&);
template void StrokeSpans(const std::vector<std::int32_t>&, const WideMinMaxPyramid*, const LinePlan&,
                          std::vector<StrokeSpan>&);

}  // namespace kx470::plot
