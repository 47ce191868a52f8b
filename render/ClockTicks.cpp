// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/ClockTicks.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "measure/System.h"

namespace kx470::render {

namespace {

using std::chrono::nanoseconds;

// Steps in seconds; beyond the last, whole numbers of days at 1, 2, 5 x 10^n.
constexpr std::array<std::int64_t, 21> kSteps{1,    2,    5,    10,    15,    30,    60,    120,    300,    600,   900,
                                              1800, 3600, 7200, 10800, 21600, 43200, 86400, 172800, 432000, 864000};

std::int64_t UnixSeconds(measure::Instant t) {
    return std::chrono::floor<std::chrono::seconds>(t).time_since_epoch().count();
}

int OffsetAt(std::int64_t unixSeconds) { return measure::LocalOffsetSeconds(unixSeconds).value_or(0); }

QString OffsetText(int seconds) {
    const int minutes = std::abs(seconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// The local date and time of a second, by the offset in force then (no zone database in Qt's
// hands: the same as measure's FormatLocal).
QDateTime LocalOf(std::int64_t unixSeconds, int offset) {
    return QDateTime::fromSecsSinceEpoch(unixSeconds + offset, Qt::UTC);
}

// The run time of an instant on the clock.
double RunTimeOf(const ClockAxis& clock, std::int64_t unixSeconds) {
    const auto since = measure::Instant(std::chrono::seconds(unixSeconds)) - clock.anchor;
    return clock.anchorRunTime + static_cast<double>(since.count()) / static_cast<double>(clock.timeBase.nanoseconds());
}

}  // namespace

measure::Instant ClockAxis::At(double runTime) const {
    const double counts = runTime - anchorRunTime;
    return anchor +
           nanoseconds(static_cast<std::int64_t>(std::llround(counts * static_cast<double>(timeBase.nanoseconds()))));
}

ClockTicks MakeClockTicks(const ClockAxis& clock, double x0, double x1, int maxIntervals) {
    ClockTicks out;
    const double from = std::max(x0, clock.firstRunTime);
    const double to = std::min(x1, clock.lastRunTime);
    if (!(to >= from)) return out;
    const std::int64_t first = UnixSeconds(clock.At(from));
    const std::int64_t last = UnixSeconds(clock.At(to)) + 1;
    const double seconds = static_cast<double>(last - first);
    std::int64_t step = kSteps.back();
    for (const std::int64_t s : kSteps) {
        if (seconds / static_cast<double>(s) <= std::max(1, maxIntervals)) {
            step = s;
            break;
        }
    }
    while (seconds / static_cast<double>(step) > std::max(1, maxIntervals)) step *= 2;
    // Round local times: the local second (UTC plus the offset in force) a multiple of the step.
    const int firstOffset = OffsetAt(first);
    std::int64_t local = (first + firstOffset) / step * step;
    if (local - firstOffset < first) local += step;
    // A change of offset since the view's left edge is said at the first tick after it.
    int previousOffset = firstOffset;
    QDate previousDay;
    for (int guard = 0; guard < 10000; ++guard, local += step) {
        // The offset of the instant this local time stands for: at a change the wall clock
        // jumps, and a tick stands where it falls after it.
        const std::int64_t at = local - OffsetAt(local - OffsetAt(local - firstOffset));
        // A wall-clock time the change skips stands for the instant after it: labelled as that.
        const int offset = OffsetAt(at);
        if (at >= last) break;
        if (at < first) continue;
        const double x = RunTimeOf(clock, at);
        if (x < from || x > to) continue;
        if (!out.ticks.values.empty() && x <= out.ticks.values.back()) continue;  // a repeated wall-clock hour
        const QDateTime t = LocalOf(at, offset);
        QString label = t.toString(step < 60 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
        if (step >= 86400)
            label = t.toString(QStringLiteral("MM-dd"));
        else if (t.date() != previousDay)
            label = t.toString(QStringLiteral("MM-dd ")) + label;
        if (offset != previousOffset) label += QLatin1Char(' ') + OffsetText(offset);
        out.ticks.values.push_back(x);
        out.labels.push_back(label);
        previousOffset = offset;
        previousDay = t.date();
    }
    out.ticks.step = static_cast<double>(step) * 1e9 / static_cast<double>(clock.timeBase.nanoseconds());
    return out;
}

QString ClockTitle(const ClockAxis& clock, double x0, double x1) {
    const double from = std::max(x0, clock.firstRunTime);
    const double to = std::min(x1, clock.lastRunTime);
    QString offsets;
    if (to >= from) {
        const int a = OffsetAt(UnixSeconds(clock.At(from)));
        const int b = OffsetAt(UnixSeconds(clock.At(to)));
        offsets = a == b ? OffsetText(a) : OffsetText(a) + QStringLiteral(" to ") + OffsetText(b);
        const QDate day = LocalOf(UnixSeconds(clock.At(from)), a).date();
        return QStringLiteral("Clock, local time %1 from %2 (%3)")
            .arg(offsets, day.toString(QStringLiteral("yyyy-MM-dd")), clock.source);
    }
    return QStringLiteral("Clock: unknown in view (%1)").arg(clock.source);
}

}  // namespace kx470::render
