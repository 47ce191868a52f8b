// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The summary of one log file, a row of a folder's summary: where it came from (as watch's name
// for it says), its records, the span and duration of its run time, its battery's lowest and its
// temperature's highest value, the energy of each DC input, and with a profile's limits the
// verdict on them; or, for a file that cannot be read, the reader's message.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "logfile/LogColumns.h"
#include "measure/Channels.h"
#include "measure/DownloadOrigin.h"
#include "measure/Limits.h"
#include "measure/TimeBase.h"

namespace kx470::summary {

// What a profile brings to a summary.
struct SummaryProfile {
    measure::TimeBase timeBase;  // the profile's, else 1 s
    // Checked when set; a profile without limits gives no verdict.
    std::optional<measure::Limits> limits;
};

struct FileSummary {
    std::string file;                // the path as named, or the folder's path and the name
    measure::DownloadOrigin origin;  // from watch's name for the file; empty for any other name
    std::string error;               // the reader's message; empty when the file was read

    // The rest only for a file that was read.
    std::size_t records = 0;
    std::optional<std::int32_t> firstRuntime;  // none without records
    std::optional<std::int32_t> lastRuntime;
    measure::TimeBase timeBase;
    std::int64_t durationCounts = 0;                        // the run time's rise, summed over the steps where it rose
    std::size_t timeBreaks = 0;                             // steps where it did not rise
    std::optional<std::int64_t> batteryMin;                 // hundredths of a volt; none without records
    std::optional<std::int64_t> temperatureMax;             // hundredths of a degree
    std::array<double, measure::kDcInputCount> energyWh{};  // dc1 ... dc10
    std::optional<bool> pass;                               // the verdict, with limits
    std::size_t excursions = 0;                             // those that count against it
    // The file of the set (its index) whose records this file's begin with, if any.
    std::optional<std::size_t> repeats;

    bool Read() const { return error.empty(); }
    double DurationSeconds() const { return measure::SpanSeconds(durationCounts, timeBase); }
};

// The measures of a file's columns (file, origin and repeats left as they are).
void Summarize(const LogColumns& columns, const SummaryProfile& profile, FileSummary& summary);

}  // namespace kx470::summary
