// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/AxisTicks.h"

#include <algorithm>
#include <cmath>

namespace kx470::render {

namespace {

double NiceStep(double span, int maxIntervals, double minStep) {
    const double raw = std::max(span / std::max(maxIntervals, 1), minStep);
    if (!(raw > 0.0) || !std::isfinite(raw)) return minStep > 0.0 ? minStep : 1.0;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        // The tolerance keeps a span of exactly 10 x 0.1 from needing a step of 0.2.
        if (m * power >= raw * (1.0 - 1e-9)) return m * power;
    }
    return 10.0 * power;
}

AxisTicks TicksWithStep(double lo, double hi, double step) {
    AxisTicks t;
    t.step = step;
    const double eps = t.step * 1e-9;
    for (double k = std::ceil((lo - eps) / t.step); k * t.step <= hi + eps; k += 1.0) {
        const double v = k * t.step;
        t.values.push_back(v == 0.0 ? 0.0 : v);  // no "-0"
    }
    return t;
}

}  // namespace

AxisTicks NiceTicks(double lo, double hi, int maxIntervals, double minStep) {
    return TicksWithStep(lo, hi, NiceStep(hi - lo, maxIntervals, minStep));
}

ValueRange NiceRange(double lo, double hi, int maxIntervals) {
    if (!(hi > lo)) {
        // A flat line sits in the middle of a one-unit (or one-tenth of its size) range.
        const double half = std::max(std::abs(lo) * 0.05, 0.5);
        lo -= half;
        hi += half;
    }
    // Widening to whole steps adds at most one interval at each end.
    const double step = NiceStep(hi - lo, std::max(maxIntervals - 2, 1), 0.0);
    ValueRange r{std::floor(lo / step) * step, std::ceil(hi / step) * step, {}};
    r.ticks = TicksWithStep(r.lo, r.hi, step);
    return r;
}

QString TickLabel(double value, double step) {
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    QString s = QString::number(value, 'f', decimals);
    if (s.startsWith(u'-') && s.mid(1).remove(u'0').remove(u'.').isEmpty()) s.remove(0, 1);
    return s;
}

}  // namespace kx470::render
