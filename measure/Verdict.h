// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A check of limits (Excursions.h) as the programs say it: the JSON of kx470-view --check
// --json (whose "verdict" and "limits" --stats --json shares), the check's text for people,
// and the few words of kx470-cli's event for a file just written. Records are numbered from 1,
// as the readout numbers them; durations are in seconds with the check's time base.
//
//   {"verdict": "fail", "limits": [{"channel": "dc1 volts", "unit": "V", "min": 11.00, "max": null,
//    "for_s": null, "verdict": "fail", "time_outside_s": 520, "excursions": [{"first": 1201,
//    "last": 1460, "duration_s": 520, "worst": 10.24, "side": "below", "worst_record": 1300,
//    "counts": true}]}], ...}

#include <cstdint>
#include <string>
#include <string_view>

#include "measure/Excursions.h"
#include "measure/JsonWriter.h"
#include "measure/TimeBase.h"

namespace kx470::measure {

// "pass" or "fail", as JSON gives a verdict.
std::string_view VerdictWord(bool pass);

// The members "verdict" and "limits" added to an object: each limit with its channel ("dc1
// volts"), unit, min, max and for_s (null where not given), its verdict, its time outside and
// its excursions, each with its first and last record, duration, worst value, side ("below",
// "above"), the record of the worst value and whether it counts against the verdict.
void AddLimitsJson(JsonObject& object, const LimitCheck& check);

// kx470-view --check --json: one object and a newline, "verdict" and "limits" first, then
// "first" and "last" (the range's records, null without records), "records" and "time_base_s".
std::string CheckJson(const LimitCheck& check);

// kx470-view --check for people: the range and the time base, a line for each limit with its
// verdict and time outside and a line for each excursion under it, then the verdict. UTF-8.
std::string CheckText(const LimitCheck& check);

// A duration in words, for a glance: "3 h 22 min", "4 min 5 s", "2.5 s", "0 s" (seconds below
// a minute to the tenth, longer spans cut to the minute or second shown, never rounded up).
std::string DurationWords(std::int64_t counts, TimeBase timeBase);

// For kx470-cli's event when a file is written. Its text: "limits: pass", or "limits: FAIL
// (dc1 volts below 11.00 V for 3 h 22 min)" naming the longest counting excursion ("..., and
// 2 more" where there are others); on a terminal's outcome: "limits pass", "limits FAIL"; and
// its JSON members "verdict" ("pass" or "fail") and "excursions" (how many count against the
// verdict, so that "pass" is 0).
std::string LimitsEventText(const LimitCheck& check);
std::string LimitsOutcomeText(const LimitCheck& check);
void AddLimitsEventJson(JsonObject& object, const LimitCheck& check);

}  // namespace kx470::measure
