// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The x axis in clock time: ticks at round local times, and the axis's title with the zone's
// offset and where the clock comes from.

#include <QString>
#include <QStringList>

#include "render/AxisTicks.h"
#include "render/PlotLayout.h"

namespace kx470::render {

// Ticks of clock time for the run times [x0, x1) where the clock is known: local times at
// steps of 1, 2, 5, 10, 15 and 30 seconds or minutes, 1, 2, 3, 6 and 12 hours or whole days,
// at most maxIntervals of them; labels "14:05" (with seconds below a minute's step), the date
// before the first and where the day changes ("03-29 00:00"), and the offset where it differs
// from the previous tick's or, at the first, from the view's left edge's ("03:00 +02:00").
// ticks.values are run times.
struct ClockTicks {
    AxisTicks ticks;
    QStringList labels;
};
ClockTicks MakeClockTicks(const ClockAxis& clock, double x0, double x1, int maxIntervals);
// The clock axis's title: "Clock, local time +01:00 (set by hand)", both offsets where the view
// spans a change ("+01:00 to +02:00").
QString ClockTitle(const ClockAxis& clock, double x0, double x1);

}  // namespace kx470::render
