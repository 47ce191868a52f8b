// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// kx470-view --render and --stats of several files: the first is the reference, the others are
// aligned onto its x axis (plot/Align.h); --range is the reference's records, and each other
// file's statistics take the records aligned with them.

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "logfile/LogColumns.h"
#include "plot/Align.h"
#include "view/Facts.h"
#include "view/LoadColumns.h"
#include "view/ViewOptions.h"

namespace kx470::view {

// One file of a comparison; not moved once read (its clock points at its columns).
struct ComparedFile {
    std::string path;
    LogColumns columns;
    HeadlessFacts facts;
};

struct Compared {
    std::vector<std::unique_ptr<ComparedFile>> files;  // the reference first
    std::vector<plot::FileOffset> offsets;             // by files, the reference's zero
};

// Reads and aligns the files, MEASURE applied to each (a --clock resolved against each file:
// last=mtime is each file's own modification time). On failure the message and exit code.
std::variant<Compared, FactsError> LoadCompared(const std::vector<std::string>& paths, const MeasureOptions& measure,
                                                const plot::AlignOption& align);

// The records of each file that a --range of the reference's stands for: the reference's as
// RecordsOf gives them, each other file's the records aligned with those (by the record
// offsets), cut to the file; every file's whole records without a range. A message when the
// range is beyond the reference.
std::variant<std::vector<RecordSpan>, std::string> ComparedSpans(const Compared& compared,
                                                                 const std::optional<RecordRange>& range);

// Side by side: a line per file ("File 1 (reference): NAME: Records 1 to 5 of 6, ..."), then a
// header and a line per channel with each file's records, min, max and mean, numbered by file.
std::string ComparedStatsText(const Compared& compared, const std::vector<RecordSpan>& spans,
                              const render::ChannelSet& channels);
// A JSON array, one object per file: "file" (its name as given), "reference" (true for the
// first), "offset_records" (its record i lies at the reference's i + offset_records), then the
// members of the one file's --stats --json.
std::string ComparedStatsJson(const Compared& compared, const std::vector<RecordSpan>& spans,
                              const render::ChannelSet& channels);

// The handlers main calls; the messages on stderr, the exit code returned. Render needs a
// QGuiApplication.
int PrintComparedStats(const StatsRequest& request);
int RenderCompared(const RenderRequest& request);

}  // namespace kx470::view
