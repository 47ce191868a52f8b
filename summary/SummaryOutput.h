// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A set's summary as kx470-cli summary writes it: an aligned table for people, CSV, and JSON
// (an array of one object a file). Every form has the same rows in the same order; the verdict
// and its excursions are there only with a profile (null or "-" where the profile sets no
// limits). The JSON is written by measure's JsonWriter, keys in this order:
//
//   file, port, plugged_in, records, first_runtime, last_runtime, duration_s, time_breaks,
//   time_base_s, battery_min, temperature_max, energy_wh {dc1 ... dc10}, [verdict,
//   excursions], repeats, error
//
// null for what is not known (no watch name, no records, a file not read). CSV has the same
// columns, energy as dc1_wh ... dc10_wh, null as an empty field, quoted as RFC 4180 quotes
// (LF line ends).

#include <string>
#include <vector>

#include "summary/FileSummary.h"

namespace kx470::summary {

struct SummaryForm {
    bool verdict = false;  // a profile was given: the verdict's columns are there
    measure::TimeBase timeBase;
};

// The table, then a line with the time base ("time base: 1 count = 1 s"). UTF-8, aligned by
// characters.
std::string SummaryTable(const std::vector<FileSummary>& rows, const SummaryForm& form);
std::string SummaryCsv(const std::vector<FileSummary>& rows, const SummaryForm& form);
// "[\n  {...},\n  {...}\n]\n", "[]\n" for no rows.
std::string SummaryJson(const std::vector<FileSummary>& rows, const SummaryForm& form);

}  // namespace kx470::summary
