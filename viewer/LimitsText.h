// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A check of limits (measure/Excursions.h) and a file's marks in the lines of the report and of
// kx470-view --stats, records numbered from 1 as the readout numbers them. UTF-8 text.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

#include "measure/Excursions.h"
#include "measure/Marks.h"
#include "measure/TimeBase.h"

namespace kx470::viewer {

// "dc1 volts (min 11.00 V, max 14.40 V): FAIL, 520 s (0:08:40) outside in 3 excursions"
QString LimitLine(const measure::ChannelCheck& check, measure::TimeBase timeBase);

// "dc1 volts, records 1201 to 1460: below 11.00 V for 520 s (0:08:40), lowest 10.24 V"
QString ExcursionLine(const measure::Excursion& excursion, measure::TimeBase timeBase);

// "records 7 to 9: relay clicked", "record 12: start"
QString MarkLine(const measure::Mark& mark);

// The report's section on limits and marks: "Limits: FAIL (1 of 2 limits failed)" and a line
// per limit, the failed ones first (up to `mostLimits` of them, then a line of how many more),
// "Longest excursions" and up to `most` of those that count (" (5 of 9)" where there are more),
// "Marks" and those that touch records [first, last), each with its note (up to `most` too).
// Empty without limits and marks.
struct SectionLine {
    QString text;
    bool heading = false;  // "Limits: ...", "Longest excursions:", "Marks:"
};
std::vector<SectionLine> LimitsAndMarksLines(const measure::LimitCheck* check, const std::vector<measure::Mark>& marks,
                                             std::size_t first, std::size_t last, std::size_t mostLimits,
                                             std::size_t most);

}  // namespace kx470::viewer
