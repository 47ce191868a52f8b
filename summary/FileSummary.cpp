// SPDX-License-Identifier: GPL-3.0-or-later
#include "summary/FileSummary.h"

#include "measure/Excursions.h"
#include "measure/Integrals.h"

namespace kx470::summary {

// Fields that do not apply are left alone rather than cleared, so summary should come in fresh.
void Summarize(const LogColumns& columns, const SummaryProfile& profile, FileSummary& summary) {
    const std::size_t count = columns.size();
    summary.records = count;
    summary.timeBase = profile.timeBase;
    // front() and back() need at least one record; without any, these four optionals keep the
    // state they came with.
    if (count > 0) {
        summary.firstRuntime = columns.runtime.front();
        summary.lastRuntime = columns.runtime.back();
        summary.batteryMin = measure::StatsOf(columns, kBatteryChannel, 0, count).min;
        summary.temperatureMax = measure::StatsOf(columns, kTemperatureChannel, 0, count).max;
    }
    const measure::RangeIntegrals integrals = measure::Integrate(columns, 0, count, profile.timeBase);
    summary.durationCounts = integrals.counts;
    summary.timeBreaks = integrals.breaks;
    // The integrals hold the AC inputs first, so dc 0 is read at index kAcInputCount.
    for (std::size_t dc = 0; dc < measure::kDcInputCount; ++dc)
        summary.energyWh[dc] = integrals.energyWh[measure::kAcInputCount + dc];
    // Without limits pass is not set, which keeps no verdict distinct from a failed one.
    if (profile.limits) {
        const measure::LimitCheck check = measure::CheckLimits(columns, *profile.limits, 0, count, profile.timeBase);
        summary.pass = check.Pass();
        summary.excursions = check.CountingExcursions();
    }
}

}  // namespace kx470::summary
