// SPDX-License-Identifier: GPL-3.0-or-later
// Axis ticks at 1, 2 and 5 times a power of ten, value ranges that end on ticks, tick labels.

#include <gtest/gtest.h>

#include <vector>

#include "render/AxisTicks.h"

namespace kx470::render {
namespace {

// Checks tick steps, axis ranges and tick labels against tables of typed-out answers. NiceTicks
// must keep its ticks inside the given range, while NiceRange moves the ends outward until they
// are ticks themselves. In both, maxIntervals is an upper limit on the gaps between ticks, not a
// target. This type serves the first test; the other two declare their own.
struct TicksCase {
    double lo;
    double hi;
    int maxIntervals;
    double minStep;
    double step;
    std::vector<double> values;
};

TEST(AxisTicks, StepsOfOneTwoOrFiveTimesAPowerOfTen) {
    const TicksCase cases[] = {
        {0, 10, 10, 0, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {0, 10, 5, 0, 2, {0, 2, 4, 6, 8, 10}},
        {0, 10, 4, 0, 5, {0, 5, 10}},
        {0, 1, 10, 0, 0.1, {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1}},
        {-0.37, 0.42, 4, 0, 0.2, {-0.2, 0, 0.2, 0.4}},
        {0, 65535, 10, 1, 10000, {0, 10000, 20000, 30000, 40000, 50000, 60000}},
        {1000.5, 1010.5, 20, 1, 1, {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010}},
        {0, 3, 100, 1, 1, {0, 1, 2, 3}},  // records: never a step below one
        {-250, 250, 6, 0, 100, {-200, -100, 0, 100, 200}},
        {0.0012, 0.0049, 3, 0, 0.002, {0.002, 0.004}},
    };
    for (const TicksCase& c : cases) {
        // The limit picks the step: 0 to 10 in at most 4 intervals cannot use 2, which needs 5, so
        // it gets 5.
        const AxisTicks t = NiceTicks(c.lo, c.hi, c.maxIntervals, c.minStep);
        EXPECT_DOUBLE_EQ(t.step, c.step) << c.lo << ".." << c.hi << " in " << c.maxIntervals;
        ASSERT_EQ(t.values.size(), c.values.size()) << c.lo << ".." << c.hi << " in " << c.maxIntervals;
        // The tolerance scales with the step, since multiples of 0.1 are not exact in binary. The
        // size check above keeps both indexes in range.
        for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_NEAR(t.values[i], c.values[i], 1e-9 * c.step);
    }
}

TEST(AxisTicks, ValueRangesEndOnTicksAndNeverCollapse) {
    struct Case {
        double lo, hi;
        int maxIntervals;
        double wantLo, wantHi, wantStep;
    };
    const Case cases[] = {
        {12.34, 12.34, 8, 11.5, 13, 0.5},  // a flat line sits inside a range around it
        {0, 0, 8, -0.6, 0.6, 0.2},         // ±0.5 around zero, widened to whole steps
        {-3.2, 7.9, 8, -4, 8, 2},         {1200, 1800, 8, 1200, 1800, 100}, {-327.68, 327.67, 6, -400, 400, 200},
    };
    for (const Case& c : cases) {
        // For -3.2 to 7.9 in at most 8 intervals, a step of 1 would need 12 from -4 to 8, so the
        // step is 2, with 6 intervals.
        const ValueRange r = NiceRange(c.lo, c.hi, c.maxIntervals);
        EXPECT_DOUBLE_EQ(r.lo, c.wantLo) << c.lo << ".." << c.hi;
        EXPECT_DOUBLE_EQ(r.hi, c.wantHi) << c.lo << ".." << c.hi;
        EXPECT_DOUBLE_EQ(r.ticks.step, c.wantStep) << c.lo << ".." << c.hi;
        // Ticks stand at both ends, so there is one more tick than intervals.
        EXPECT_LE(static_cast<int>(r.ticks.values.size()) - 1, c.maxIntervals);
        EXPECT_LE(r.lo, c.lo);
        EXPECT_GE(r.hi, c.hi);
    }
}

TEST(AxisTicks, LabelsCarryTheDecimalsTheStepNeeds) {
    struct Case {
        double value, step;
        const char* label;
    };
    const Case cases[] = {
        {1500, 100, "1500"},  {0.05, 0.05, "0.05"}, {-2, 1, "-2"},           {0.30000000000000004, 0.1, "0.3"},
        {-1e-17, 0.1, "0.0"}, {12.5, 0.5, "12.5"},  {60000, 10000, "60000"},
    };
    // The step alone sets the decimals, so 0.05 gets two and 1500 in steps of 100 none. A tiny
    // negative left by rounding must read 0.0, without a minus sign.
    for (const Case& c : cases) EXPECT_EQ(TickLabel(c.value, c.step).toStdString(), c.label) << c.value;
}

}  // namespace
}  // namespace kx470::render
