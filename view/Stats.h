// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// kx470-view --stats: each channel's number of records, minimum, maximum and mean over a range
// of records, in the words of the viewer window's values table (viewer/Channels.h), as a text
// table or as one JSON object. Needs no QGuiApplication.

#include <string>

#include "logfile/LogColumns.h"
#include "render/PlotLayout.h"
#include "view/LoadColumns.h"

namespace kx470::view {

// A line "Records FROM to TO of N" (or "No records"), then a header and a line per channel
// (in the order of the window's table): name, records, min, max, mean, in columns at least two
// spaces apart, values right-aligned. UTF-8.
std::string StatsText(const LogColumns& columns, RecordSpan span, const render::ChannelSet& channels);

// One JSON object and a newline: {"first", "last", "records", "channels": [{"channel", "unit",
// "records", "min", "max", "mean"}, ...]}; first and last are record numbers from 1 (null
// without records), min, max and mean numbers in the unit (null without records). UTF-8.
std::string StatsJson(const LogColumns& columns, RecordSpan span, const render::ChannelSet& channels);

}  // namespace kx470::view
