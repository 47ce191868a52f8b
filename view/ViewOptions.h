// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line of kx470-view:
//   kx470-view [FILE.csv]                 opens the viewer window
//   kx470-view --render OUT.png|OUT.svg [--size WxH] [--channels LIST] [--x record|runtime|clock]
//              [--range FROM:TO] [--theme light|dark] [--align HOW] [MEASURE] FILE.csv [FILE.csv...]
//   kx470-view --stats [--range FROM:TO] [--channels LIST] [--json] [--align HOW] [MEASURE] FILE.csv
//              [FILE.csv...]
//   kx470-view --report OUT.pdf [--range FROM:TO] [--channels LIST] [--cursors A[:B]] [MEASURE] FILE.csv
//   kx470-view --export-records OUT.csv [--range FROM:TO] FILE.csv
//   kx470-view --check --profile FILE [--range FROM:TO] [--json] [MEASURE] FILE.csv
// MEASURE: [--time-base SECONDS] [--profile FILE] [--clock RECORD=DATETIME|last=mtime]

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "measure/Channels.h"
#include "measure/Clock.h"
#include "measure/TimeBase.h"
#include "plot/Align.h"
#include "render/PictureFile.h"
#include "render/PlotLayout.h"
#include "render/Theme.h"

namespace kx470::view {

// Records FROM to TO as the viewer's readout numbers them (the file's first record is 1), both
// included; 1 <= from <= to.
struct RecordRange {
    std::size_t from = 1;
    std::size_t to = 1;
    bool operator==(const RecordRange&) const = default;
};

// What the records mean in time and names: --time-base (wins over the profile's and the file's
// settings), --profile, --clock (over the file's settings).
struct MeasureOptions {
    std::optional<measure::TimeBase> timeBase;
    std::string profile;  // the file's name, empty for none
    std::optional<measure::ClockOption> clock;
};

struct RenderRequest {
    std::string output;  // .png or .svg, or a name of standard output (a PNG)
    render::PictureFormat format = render::PictureFormat::Png;
    int width = 1920;
    int height = 1080;
    render::ChannelSet channels = render::FileChannels();
    plot::XAxis axis = plot::XAxis::Record;
    bool clockAxis = false;            // --x clock: the run time as dates and times
    std::optional<RecordRange> range;  // unset: the whole file
    render::Theme theme = render::Theme::Light;
    MeasureOptions measure;
    std::string input;
    // Files drawn over the input (the reference), aligned by align; --range is the reference's.
    std::vector<std::string> others;
    plot::AlignOption align;
};

struct StatsRequest {
    std::optional<RecordRange> range;            // unset: the whole file
    std::optional<render::ChannelSet> channels;  // unset: the channels the viewer shows first
    bool json = false;
    MeasureOptions measure;
    std::string input;
    // Files whose statistics stand beside the input's (the reference's), aligned by align.
    std::vector<std::string> others;
    plot::AlignOption align;
};

// Cursor A and, optionally, cursor B at record numbers as the readout shows them (from 1).
struct CursorRecords {
    std::size_t a = 1;
    std::optional<std::size_t> b;
    bool operator==(const CursorRecords&) const = default;
};

struct ReportRequest {
    std::string output;                          // .pdf, or a name of standard output
    std::optional<RecordRange> range;            // unset: the whole file
    std::optional<render::ChannelSet> channels;  // unset: the channels the viewer shows first
    std::optional<CursorRecords> cursors;        // unset: none
    MeasureOptions measure;
    std::string input;
};

// --check: the profile's limits against the records (measure.profile is set).
struct CheckRequest {
    std::optional<RecordRange> range;  // unset: the whole file
    bool json = false;
    MeasureOptions measure;
    std::string input;
};

struct ExportRequest {
    std::string output;                // a log file, written as the download writes one
    std::optional<RecordRange> range;  // unset: the whole file
    std::string input;
};

struct ViewOptions {
    bool help = false;
    bool version = false;
    std::optional<RenderRequest> render;         // set when --render was given
    std::optional<StatsRequest> stats;           // set when --stats was given
    std::optional<ReportRequest> report;         // set when --report was given
    std::optional<ExportRequest> exportRecords;  // set when --export-records was given
    std::optional<CheckRequest> check;           // set when --check was given
    std::string file;                            // without any of them: the file the window opens, if any
    std::vector<std::string> moreFiles;          // and the files it lays over that one
};

// The options, or an error message for the user (print it with the usage).
struct ParsedOptions {
    ViewOptions options;
    std::string error;
};
ParsedOptions ParseViewOptions(int argc, const char* const* argv);

// A --channels list: comma-separated channel names with "-" for the space ("dc1-volts",
// "ac2-rpm", "dc3-power", "temperature", any case) or the channels' 1-based column numbers in
// the file (2 = temperature ... 29 = dc10 amps). Empty on error, with the offending item in bad.
std::optional<render::ChannelSet> ParseChannelList(const std::string& list, std::string& bad);

// A --range value "FROM:TO": two record numbers from 1, FROM at most TO. Empty when malformed.
std::optional<RecordRange> ParseRecordRange(std::string_view text);

// A --cursors value "A" or "A:B": record numbers from 1. Empty when malformed.
std::optional<CursorRecords> ParseCursorRecords(std::string_view text);

extern const char kUsage[];

}  // namespace kx470::view
