// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// kx470-view --stats: each channel's number of records, minimum, maximum and mean over a range
// of records, and the charge of amps channels and the energy of power channels, in the words of
// the viewer window's values table (viewer/Channels.h), with the range's duration in the time
// base in force and, with a clock, the first and last record's times; as a text table or as one
// JSON object. Needs no QGuiApplication.

#include <string>

#include "logfile/LogColumns.h"
#include "render/PlotLayout.h"
#include "view/LoadColumns.h"
#include "viewer/Channels.h"

namespace kx470::view {

// A line "Records FROM to TO of N, run time ... (... s, h:mm:ss); 1 count = 1 s (the default)"
// (or "No records"), a line of the first and last record's clock times with a clock, then a
// header and a line per channel (in the order of the window's table): name (with the input's
// name from a profile), records, min, max, mean and, where a shown channel has one, the
// integral ("Ah/Wh"), in columns at least two spaces apart, values right-aligned; with limits
// (a profile's), "Limits: pass" or "Limits: FAIL" and a line per limit with its verdict and
// time outside. UTF-8.
std::string StatsText(const LogColumns& columns, RecordSpan span, const render::ChannelSet& channels,
                      const viewer::FileFacts& facts);

// The limits' lines of the text: "Limits: pass" or "Limits: FAIL", then a line per limit with
// its verdict and time outside; empty without limits or records.
std::string LimitsText(const LogColumns& columns, RecordSpan span, const viewer::FileFacts& facts);

// One JSON object and a newline: {"first", "last", "records", "duration_s", "time_breaks",
// "time_base_s", "first_time", "last_time", "channels": [{"channel", "unit", "input_name",
// "records", "min", "max", "mean", and "charge_ah", "energy_wh" or "energy_vah"}, ...]}; first and
// last are record numbers from 1 (null without records), min, max and mean numbers in the unit
// (null without records), first_time and last_time ISO 8601 with the local offset (null without
// a clock or where it does not know the record); with limits "verdict" and "limits" as
// kx470-view --check --json gives them (measure/Verdict.h) over the same records; "marks", the
// file's marks (measure::MarksJson). UTF-8.
std::string StatsJson(const LogColumns& columns, RecordSpan span, const render::ChannelSet& channels,
                      const viewer::FileFacts& facts);

}  // namespace kx470::view
