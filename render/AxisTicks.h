// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Axis ticks at 1, 2 or 5 times a power of ten.

#include <QString>

#include <vector>

namespace kx470::render {

struct AxisTicks {
    double step = 1.0;
    std::vector<double> values;  // ascending multiples of step
};

// The smallest step of 1, 2 or 5 x 10^n, not below minStep, that cuts [lo, hi] into at most
// maxIntervals intervals, and its multiples inside [lo, hi].
AxisTicks NiceTicks(double lo, double hi, int maxIntervals, double minStep = 0.0);

// [lo, hi] widened to whole steps of NiceTicks, and never empty: a value axis ends on ticks.
struct ValueRange {
    double lo;
    double hi;
    AxisTicks ticks;
};
ValueRange NiceRange(double lo, double hi, int maxIntervals);

// A tick's label with as many decimals as the step needs ("0.05", "1500", "-2").
QString TickLabel(double value, double step);

}  // namespace kx470::render
