// SPDX-License-Identifier: GPL-3.0-or-later
// The search for where an x falls among the records against std::lower_bound; the plan of a
// view's columns (strokes where the line stays in a column or steps to the next, polylines over
// columns without records) on typed-out views and its promises on uneven run times; each
// stroked column's range against the line through the records cut at the column's edges.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "plot/MinMaxPyramid.h"
#include "plot/PixelColumns.h"
#include "plot/RecordX.h"
#include "plot/XMapping.h"

namespace kx470::plot {
namespace {

// A file of these run times, every channel zero but channel 0, which holds values.
LogColumns FileOf(std::vector<std::int32_t> runtime, std::vector<std::int16_t> values = {}) {
    LogColumns c;
    c.runtime = std::move(runtime);
    for (auto& ch : c.channels) ch.assign(c.runtime.size(), 0);
    if (!values.empty()) c.channels[0] = std::move(values);
    return c;
}

// Run times with repeats and gaps of up to `gap`.
std::vector<std::int32_t> UnevenRunTime(std::size_t count, int gap, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::int32_t> t(count);
    std::int32_t at = 1000;
    for (auto& v : t) {
        v = at;
        at += static_cast<std::int32_t>(rng() % static_cast<unsigned>(gap + 1));
    }
    return t;
}

TEST(RecordX, FirstAtOrAfterFindsWhatLowerBoundFinds) {
    const LogColumns c = FileOf(UnevenRunTime(5000, 7, 3));
    std::mt19937 rng(5);
    for (const XAxis axis : {XAxis::Record, XAxis::RunTime}) {
        SCOPED_TRACE(axis == XAxis::Record ? "record axis" : "run-time axis");
        const RecordX x(c, axis);
        std::vector<double> xs(c.size());
        for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = x.At(i);
        const double lo = xs.front() - 10;
        const double span = xs.back() - xs.front() + 20;
        for (int i = 0; i < 5000; ++i) {
            // Whole values hit repeated run times and record numbers exactly; others fall between.
            double wanted = lo + span * (rng() % 100000) / 100000.0;
            if (i % 2 == 0) wanted = std::round(wanted);
            const std::size_t want =
                static_cast<std::size_t>(std::lower_bound(xs.begin(), xs.end(), wanted) - xs.begin());
            ASSERT_EQ(x.FirstAtOrAfter(wanted), want) << wanted;
            // From a record at or before the answer, the same answer; from beyond it, that record.
            const std::size_t from = rng() % (c.size() + 1);
            ASSERT_EQ(x.FirstAtOrAfter(wanted, from), std::max(want, from)) << wanted << " from " << from;
        }
        EXPECT_EQ(x.FirstAtOrAfter(-std::numeric_limits<double>::infinity()), 0u);
        EXPECT_EQ(x.FirstAtOrAfter(std::numeric_limits<double>::infinity()), c.size());
    }
    const LogColumns empty;
    EXPECT_EQ(RecordX(empty, XAxis::RunTime).FirstAtOrAfter(3.0), 0u);
    EXPECT_EQ(RecordX(empty, XAxis::Record).FirstAtOrAfter(3.0), 0u);
}

// The view's records by column, the strokes and the runs, typed out. Record axis, one pixel a
// record unless the mapping says otherwise.
TEST(PixelColumns, StrokesWhereColumnsHoldRecordsPolylinesOverEmptyOnes) {
    struct Case {
        const char* what;
        std::vector<std::int32_t> runtime;
        double x0;
        double x1;
        int width;
        std::vector<std::uint32_t> strokes;
        std::vector<LinePlan::Run> runs;
    };
    const Case cases[] = {
        {"one record a column", {0, 1, 2, 3}, 0, 4, 4, {0, 1, 2, 3}, {}},
        {"two records a column", {0, 1, 2, 3}, 0, 4, 2, {0, 1}, {}},
        {"records three columns apart", {0, 3, 6}, 0, 9, 9, {0, 3, 6}, {{0, 2}}},
        {"a pair, then a record far off", {0, 1, 5}, 0, 6, 6, {0, 1, 5}, {{1, 2}}},
        {"a column of two between far records", {0, 4, 4, 8}, 0, 9, 9, {0, 4, 8}, {{0, 1}, {2, 3}}},
        {"one record", {7}, 7, 8, 5, {0}, {}},
        {"neighbours far outside the view", {0, 50, 100}, 40, 60, 20, {10}, {{0, 2}}},
        {"a neighbour in the column next to the view", {9, 10, 11, 20}, 10, 12, 2, {0, 1}, {{2, 3}}},
        {"no record in view, the line passes", {0, 100}, 40, 60, 20, {}, {{0, 1}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const LogColumns c = FileOf(k.runtime);
        LinePlan plan;
        PlanLines(RecordX(c, XAxis::RunTime), XMapping(k.x0, k.x1, k.width), plan);
        EXPECT_EQ(plan.strokes, k.strokes);
        ASSERT_EQ(plan.runs.size(), k.runs.size());
        for (std::size_t i = 0; i < k.runs.size(); ++i) {
            EXPECT_EQ(plan.runs[i].first, k.runs[i].first) << "run " << i;
            EXPECT_EQ(plan.runs[i].last, k.runs[i].last) << "run " << i;
        }
    }
}

// The column a record's x falls in (possibly outside the view).
std::int64_t ColumnOf(const RecordX& x, const XMapping& m, std::size_t r) {
    return static_cast<std::int64_t>(std::floor(m.ToPixel(x.At(r))));
}

// On uneven run times at many zooms: every step between consecutive records is drawn, by the
// strokes of both its columns where they are the same or neighbours, else by a polyline; and a
// column is stroked exactly where it holds records.
TEST(PixelColumns, EveryStepOfTheLineIsDrawnOnce) {
    const LogColumns c = FileOf(UnevenRunTime(3000, 9, 11));
    const RecordX x(c, XAxis::RunTime);
    const double first = x.At(0);
    const double last = x.At(c.size() - 1);
    struct View {
        double from;  // shares of the file's span
        double to;
        int width;
    };
    for (const View v : {View{0.0, 1.0, 300}, View{0.0, 1.0, 2000}, View{0.3, 0.35, 700}, View{0.5, 0.5005, 500},
                         View{-0.1, 0.05, 640}, View{0.97, 1.02, 90}}) {
        SCOPED_TRACE(std::to_string(v.from) + " to " + std::to_string(v.to) + " over " + std::to_string(v.width));
        const XMapping m(first + v.from * (last - first), first + v.to * (last - first), v.width);
        LinePlan plan;
        PlanLines(x, m, plan);
        ASSERT_EQ(plan.starts.size(), static_cast<std::size_t>(v.width) + 1);
        for (int col = 0; col < v.width; ++col) {
            for (std::uint32_t r = plan.starts[col]; r < plan.starts[col + 1]; ++r) ASSERT_EQ(ColumnOf(x, m, r), col);
        }
        const std::vector<std::uint32_t>& strokes = plan.strokes;
        const auto stroked = [&](std::int64_t col) {
            return col >= 0 && std::binary_search(strokes.begin(), strokes.end(), static_cast<std::uint32_t>(col));
        };
        std::vector<int> inRuns(c.size(), 0);  // steps r -> r + 1 drawn by a polyline
        for (const LinePlan::Run& run : plan.runs) {
            ASSERT_LT(run.first, run.last);
            for (std::uint32_t r = run.first; r < run.last; ++r) ++inRuns[r];
        }
        // The steps that touch the view: from the record before it to the record after it.
        const std::size_t from = plan.starts.front() > 0 ? plan.starts.front() - 1 : 0;
        const std::size_t to = std::min<std::size_t>(plan.starts.back() + 1, c.size());
        for (std::size_t r = from; r + 1 < to; ++r) {
            const std::int64_t a = ColumnOf(x, m, r);
            const std::int64_t b = ColumnOf(x, m, r + 1);
            if (b - a <= 1) {
                EXPECT_EQ(inRuns[r], 0) << "a near step drawn by a polyline too, record " << r;
                EXPECT_TRUE(a < 0 || a >= v.width || stroked(a)) << "record " << r << "'s column not stroked";
                EXPECT_TRUE(b < 0 || b >= v.width || stroked(b)) << "record " << r + 1 << "'s column not stroked";
            } else {
                EXPECT_EQ(inRuns[r], 1) << "the step from record " << r << " over empty columns";
            }
        }
        for (std::size_t r = 0; r + 1 < c.size(); ++r) {
            if (r + 1 < from || r >= to) {
                EXPECT_EQ(inRuns[r], 0) << "a step outside the view, record " << r;
            }
        }
        for (int col = 0; col < v.width; ++col) {
            EXPECT_EQ(stroked(col), plan.starts[col] < plan.starts[col + 1]) << "column " << col;
        }
    }
}

// The line's lowest and highest value over column c, [c, c + 1) in pixels: its records there
// and the steps to its neighbours, cut at the column's edges. By walking every step.
struct Range {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
};
std::vector<Range> LineRanges(const RecordX& x, const XMapping& m, const std::vector<std::int16_t>& v) {
    std::vector<Range> ranges(static_cast<std::size_t>(m.width()));
    const auto add = [&](std::int64_t col, double value) {
        if (col < 0 || col >= m.width()) return;
        Range& r = ranges[static_cast<std::size_t>(col)];
        r.lo = std::min(r.lo, value);
        r.hi = std::max(r.hi, value);
    };
    for (std::size_t i = 0; i < v.size(); ++i) add(static_cast<std::int64_t>(std::floor(m.ToPixel(x.At(i)))), v[i]);
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        const double a = m.ToPixel(x.At(i));
        const double b = m.ToPixel(x.At(i + 1));
        for (double edge = std::ceil(a); edge <= b && edge <= m.width(); ++edge) {
            if (edge < 0 || edge == a) continue;
            const double value = v[i] + (v[i + 1] - v[i]) * (edge - a) / (b - a);
            add(static_cast<std::int64_t>(edge) - 1, value);  // the right edge of one column
            add(static_cast<std::int64_t>(edge), value);      // the left edge of the next
        }
    }
    return ranges;
}

TEST(PixelColumns, AStrokedColumnSpansTheLineThroughItsRecords) {
    std::mt19937 rng(17);
    std::vector<std::int16_t> values(20000);
    int walk = 0;
    for (auto& v : values) {
        walk = std::clamp(walk + static_cast<int>(rng() % 201) - 100, -32768, 32767);
        v = static_cast<std::int16_t>(rng() % 50 == 0 ? static_cast<int>(rng() % 65536) - 32768 : walk);
    }
    const LogColumns c = FileOf(UnevenRunTime(values.size(), 5, 23), values);
    const MinMaxPyramid pyramid(c.channels[0]);
    const RecordX x(c, XAxis::RunTime);
    const double first = x.At(0);
    const double span = x.At(c.size() - 1) - first;
    struct View {
        double from;
        double to;
        int width;
    };
    for (const View v : {View{0.0, 1.0, 1412}, View{0.0, 1.0, 211}, View{0.4, 0.47, 1000}, View{0.2, 0.2003, 800}}) {
        SCOPED_TRACE(std::to_string(v.from) + " to " + std::to_string(v.to) + " over " + std::to_string(v.width));
        const XMapping m(first + v.from * span, first + v.to * span, v.width);
        LinePlan plan;
        PlanLines(x, m, plan);
        const std::vector<Range> want = LineRanges(x, m, c.channels[0]);
        for (const MinMaxPyramid* p : {&pyramid, static_cast<const MinMaxPyramid*>(nullptr)}) {
            SCOPED_TRACE(p != nullptr ? "pyramid" : "scan");
            std::vector<StrokeSpan> spans;
            StrokeSpans(c.channels[0], p, plan, spans);
            ASSERT_EQ(spans.size(), plan.strokes.size());
            for (std::size_t i = 0; i < spans.size(); ++i) {
                const Range& r = want[plan.strokes[i]];
                ASSERT_NEAR(spans[i].lo, r.lo, 1e-6) << "column " << plan.strokes[i];
                ASSERT_NEAR(spans[i].hi, r.hi, 1e-6) << "column " << plan.strokes[i];
            }
        }
    }
}

}  // namespace
}  // namespace kx470::plot
