// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/ViewOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>
#include <vector>

#include "logfile/ReplacingFile.h"
#include "render/PictureFile.h"

namespace kx470::view {

// Turns the command line into a filled request for one mode, into the files for the window, or
// into an error text. A single pass over the arguments checks each value by itself and notes which
// options were given; only then are the combinations judged, since a mode may follow its options.
// The request of the chosen mode is copied into the result as the last step, so an error never
// comes with a request. The usage text is a plain literal: the numbers in it do not follow the
// constants that the parser tests, and both must be changed together.
const char kUsage[] =
    "Usage: kx470-view [FILE.csv [FILE.csv...]]\n"
    "       kx470-view --render OUT.png|OUT.svg [--size WxH] [--channels LIST]\n"
    "                  [--x record|runtime|clock] [--range FROM:TO] [--theme light|dark] [--align HOW]\n"
    "                  [MEASURE] FILE.csv [FILE.csv...]\n"
    "       kx470-view --stats [--range FROM:TO] [--channels LIST] [--json] [--align HOW] [MEASURE]\n"
    "                  FILE.csv [FILE.csv...]\n"
    "       kx470-view --report OUT.pdf [--range FROM:TO] [--channels LIST] [--cursors A[:B]]\n"
    "                  [MEASURE] FILE.csv\n"
    "       kx470-view --export-records OUT.csv [--range FROM:TO] FILE.csv\n"
    "       kx470-view --check --profile FILE [--range FROM:TO] [--json] [MEASURE] FILE.csv\n"
    "MEASURE: [--time-base SECONDS] [--profile FILE] [--clock RECORD=DATETIME|last=mtime]\n"
    "\n"
    "Without any of these, opens the viewer window (on FILE.csv if given; several are laid over\n"
    "the first).\n"
    "With --render, draws a log file's channels into a picture, without a display.\n"
    "With --stats, prints each channel's number of records, minimum, maximum and mean, and the\n"
    "charge (Ah) of amps and the energy (Wh, VAh) of power channels.\n"
    "With --report, writes a one-page PDF: the plot and each channel's statistics.\n"
    "With --export-records, writes the records as a log file, as the download writes it.\n"
    "With --check, checks the records against the profile's limits: the verdict and each\n"
    "excursion, exit 0 when every limit holds, 3 when one fails.\n"
    "  --size WxH       picture size in pixels, each side 64 to 8192 (default 1920x1080)\n"
    "  --channels LIST  channels, comma-separated: names with '-' for the space\n"
    "                   (temperature, battery, ac1-volts, ac1-amps, ac1-rpm, ..., dc10-amps,\n"
    "                   the power of each input: ac1-power ... dc10-power) or column numbers\n"
    "                   in the file (2 = temperature ... 29 = dc10 amps); default: the file's 28\n"
    "                   columns for --render, those the window shows first for --stats, --report\n"
    "  --x record|runtime|clock  x axis: record number (default), the logger's run time, or\n"
    "                   the run time as local dates and times (needs a clock)\n"
    "  --theme light|dark  the picture's colours: dark lines on white (default) or the dark theme\n"
    "  --range FROM:TO  only records FROM to TO, both included; the first record is 1\n"
    "  --cursors A[:B]  --report with cursor A (and B) at these records, the table of A..B\n"
    "  --json           --stats or --check as one JSON object (--stats of several files:\n"
    "                   an array of one a file)\n"
    "  --align first|last|runtime|clock|record:R1,R2,...  several files (the first is the\n"
    "                   reference; --render draws up to 4) are laid over each other by their\n"
    "                   first records (default), last records, run times, clocks, or a record of\n"
    "                   each; --range is the reference's records\n"
    "  --time-base SECONDS  what one run-time count is (default: the profile's, the file's\n"
    "                   settings', else 1)\n"
    "  --profile FILE   an installation's profile: time base, inputs' names, limits\n"
    "                   (man kx470-view)\n"
    "  --clock RECORD=DATETIME  record RECORD (from 1; first, last) was at DATETIME, ISO 8601\n"
    "                   with its offset (2026-03-29T00:00:00+01:00); last=mtime: the last record\n"
    "                   was at the file's modification time\n"
    "  -h, --help       this text; --version the program's version\n"
    "  --               the end of the options: FILE.csv may start with '-'\n"
    "OUT may be /dev/stdout: the picture (a PNG), report or records go to standard output.\n"
    "\n"
    "Exit codes: 0 done, 1 bad arguments, 2 the file cannot be read, the range is not in it,\n"
    "or the output cannot be written, 3 (--check) a limit failed.\n";

namespace {

// The parameter is unsigned char because tolower is undefined for negative values, which a plain
// char can hold for bytes above 127.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool EndsWithNoCase(std::string_view text, std::string_view tail) {
    // Only text is lowered, so tail must be given in lower case: "OUT.PDF" matches ".pdf". The
    // size is compared first, as the subtraction would wrap for a text shorter than the tail.
    return text.size() >= tail.size() && Lower(std::string(text.substr(text.size() - tail.size()))) == tail;
}

// The whole text must be a number: "640px", " 640" and "+640" fail, as does a value too large for
// int. A minus sign is accepted, so the caller has to check the range.
bool ParseInt(std::string_view text, int& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end;
}

// A record number: digits only, from 1.
bool ParseRecordNumber(std::string_view digits, std::size_t& out) {
    // from_chars takes no minus sign for an unsigned type, and a number too large fails through
    // ec. out may have been written even when the answer is false, as with "12a" or "0", so
    // callers must drop it then.
    const char* end = digits.data() + digits.size();
    auto [p, ec] = std::from_chars(digits.data(), end, out);
    return !digits.empty() && ec == std::errc() && p == end && out >= 1;
}

}  // namespace

std::optional<render::ChannelSet> ParseChannelList(const std::string& list, std::string& bad) {
    return measure::ParseChannelList(list, bad);
}

std::optional<RecordRange> ParseRecordRange(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    RecordRange r;
    // The split is at the first colon, so "3:7:9" fails on "7:9", and an empty side fails too.
    // "5:5" is a range of one record; "7:3" is refused.
    if (!ParseRecordNumber(text.substr(0, colon), r.from) || !ParseRecordNumber(text.substr(colon + 1), r.to) ||
        r.from > r.to) {
        return std::nullopt;
    }
    return r;
}

std::optional<CursorRecords> ParseCursorRecords(std::string_view text) {
    const std::size_t colon = text.find(':');
    CursorRecords c;
    // Without a colon the length is npos, which takes the whole text: "12" is cursor A alone.
    if (!ParseRecordNumber(text.substr(0, colon), c.a)) return std::nullopt;
    if (colon == std::string_view::npos) return c;
    // B is read into a plain number first because c.b is optional and stays unset for A alone.
    // "12:" is refused, since a colon promises a second number. Unlike a range, the two need not
    // be in order.
    std::size_t b = 0;
    if (!ParseRecordNumber(text.substr(colon + 1), b)) return std::nullopt;
    c.b = b;
    return c;
}

ParsedOptions ParseViewOptions(int argc, const char* const* argv) {
    ParsedOptions r;
    // All the requests are filled side by side, because "--range 1:5 --stats" names its mode only
    // after the option. Those of the modes not chosen are dropped at the end.
    RenderRequest req;
    StatsRequest stats;
    ReportRequest report;
    ExportRequest exportRecords;
    CheckRequest check;
    std::vector<std::string> modes;  // --render, --stats, --report, --export-records, --check as given
    // These strings keep the option as it was typed, for the message; empty means not given. Where
    // several options share one, the last given is named: "--size 800x600 --theme dark --stats"
    // complains of --theme.
    std::string renderOnly;          // an option that means nothing without --render
    std::string statsOnly;           // one that goes with --stats or --check only
    std::string channelsGiven;       // --channels: with --render, --stats or --report
    std::string rangeGiven;          // --range: with any of the four
    std::string cursorsGiven;        // --cursors: with --report
    std::string measureGiven;        // --time-base, --profile, --clock: with --render, --stats or --report
    std::string alignGiven;          // --align: with --render or --stats
    plot::AlignOption align;
    MeasureOptions measureOptions;
    std::vector<std::string> files;
    bool optionsEnded = false;  // after "--" every argument is a file, even one that starts with "-"
    // argv[0] is the program's name, hence the start at 1. The value helper below also moves i
    // forward.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg == "--") {
            // The first "--" only sets the flag; a second one finds it set and is taken as a file
            // name.
            if (optionsEnded) files.push_back(arg);
            optionsEnded = true;
            continue;
        }
        // Takes the next argument whatever it looks like, so "--render --stats" makes "--stats"
        // the output name. It moves the loop's own i, so that the value is not read again as an
        // option. On false the error is already set and the caller must return at once.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                r.error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            // The scan goes on after this, so a wrong option later on the line is still reported
            // as an error.
            r.options.help = true;
        } else if (arg == "--version") {
            r.options.version = true;
        } else if (arg == "--render") {
            if (!value(req.output)) return r;
            modes.push_back(arg);
        } else if (arg == "--stats" || arg == "--check") {
            modes.push_back(arg);
        } else if (arg == "--report") {
            if (!value(report.output)) return r;
            modes.push_back(arg);
        } else if (arg == "--export-records") {
            if (!value(exportRecords.output)) return r;
            modes.push_back(arg);
        } else if (arg == "--json") {
            // Set for both modes that know JSON, as the mode may not have been read yet.
            statsOnly = arg;
            stats.json = true;
            check.json = true;
        } else if (arg == "--size") {
            if (!value(v)) return r;
            renderOnly = arg;
            // For "1920x1080" the x is at 4, which leaves "1920" and "1080". A second x, as in
            // "640x480x2", stays in the height and makes it fail. The lower bound of 64 also
            // throws out zero and negative sides.
            const std::size_t x = v.find_first_of("xX");
            if (x == std::string::npos || !ParseInt(std::string_view(v).substr(0, x), req.width) ||
                !ParseInt(std::string_view(v).substr(x + 1), req.height) || req.width < 64 || req.height < 64 ||
                req.width > render::kMaxPictureSide || req.height > render::kMaxPictureSide) {
                r.error = "--size wants WxH, each 64 to " + std::to_string(render::kMaxPictureSide) + ": " + v;
                return r;
            }
        } else if (arg == "--channels") {
            if (!value(v)) return r;
            channelsGiven = arg;
            std::string bad;
            const auto set = ParseChannelList(v, bad);
            // ParseChannelList puts the entry it could not place into bad, for the message.
            if (!set) {
                r.error = "unknown channel \"" + bad + "\"";
                return r;
            }
            // Each mode that shows channels gets its own copy of the set; the last --channels on
            // the line wins.
            req.channels = *set;
            stats.channels = *set;
            report.channels = *set;
        } else if (arg == "--range") {
            if (!value(v)) return r;
            rangeGiven = arg;
            const auto range = ParseRecordRange(v);
            if (!range) {
                r.error = "--range wants FROM:TO, record numbers from 1 with FROM at most TO: " + v;
                return r;
            }
            // The range goes to all five requests, since every mode but the window accepts one.
            // Whether the file holds those records cannot be known here.
            req.range = range;
            stats.range = range;
            report.range = range;
            exportRecords.range = range;
            check.range = range;
        } else if (arg == "--cursors") {
            if (!value(v)) return r;
            cursorsGiven = arg;
            // An unreadable value leaves the optional empty, which is how the failure is seen on
            // the next line.
            report.cursors = ParseCursorRecords(v);
            if (!report.cursors) {
                r.error = "--cursors wants A or A:B, record numbers from 1: " + v;
                return r;
            }
        } else if (arg == "--x") {
            if (!value(v)) return r;
            renderOnly = arg;
            // The clock axis is the run-time axis plus this flag. It is assigned on every --x, so
            // a later "--x record" takes back an earlier "--x clock".
            req.clockAxis = v == "clock";
            if (v == "record")
                req.axis = plot::XAxis::Record;
            else if (v == "runtime" || v == "clock")
                req.axis = plot::XAxis::RunTime;
            else {
                r.error = "--x wants record, runtime or clock: " + v;
                return r;
            }
        } else if (arg == "--time-base") {
            if (!value(v)) return r;
            measureGiven = arg;
            const measure::TimeBaseParse parsed = measure::ParseTimeBase(v);
            // The parser hands back either a value or the reason for refusing it; the option's
            // name is put before that reason.
            if (!parsed.value) {
                r.error = "--time-base: " + parsed.error;
                return r;
            }
            measureOptions.timeBase = parsed.value;
        } else if (arg == "--profile") {
            if (!value(v)) return r;
            measureGiven = arg;
            // Only the name is kept here; the profile is not opened while the options are read.
            measureOptions.profile = v;
        } else if (arg == "--clock") {
            if (!value(v)) return r;
            measureGiven = arg;
            const measure::ClockOptionParse parsed = measure::ParseClockOption(v);
            if (!parsed.value) {
                r.error = "--clock: " + parsed.error;
                return r;
            }
            measureOptions.clock = parsed.value;
        } else if (arg == "--align") {
            if (!value(v)) return r;
            alignGiven = arg;
            const plot::AlignOptionParse parsed = plot::ParseAlignOption(v);
            if (!parsed.value) {
                r.error = "--align wants " + parsed.error;
                return r;
            }
            // How many records were listed cannot be judged yet, as more files may follow; that is
            // checked after the loop.
            align = *parsed.value;
        } else if (arg == "--theme") {
            if (!value(v)) return r;
            renderOnly = arg;
            if (v == "light")
                req.theme = render::Theme::Light;
            else if (v == "dark")
                req.theme = render::Theme::Dark;
            else {
                r.error = "--theme wants light or dark: " + v;
                return r;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" has size 1 and so passes as a file name, as does an empty argument.
            r.error = "unknown option " + arg;
            return r;
        } else {
            files.push_back(arg);
        }
    }
    // Help and version come before the checks of combinations, so "--help --json" is no error
    // although --json lacks its mode.
    if (r.options.help || r.options.version) return r;
    // Modes are counted as given, so the same one twice is refused as well. The message names the
    // first two.
    if (modes.size() > 1) {
        r.error = modes[0] + " and " + modes[1] + " do not go together";
        return r;
    }
    // An empty mode stands for the viewer window in the tests below.
    const std::string mode = modes.empty() ? std::string() : modes.front();
    if (!statsOnly.empty() && mode != "--stats" && mode != "--check") {
        r.error = statsOnly + " goes with --stats or --check";
        return r;
    }
    if (!renderOnly.empty() && mode != "--render") {
        r.error = renderOnly + " goes with --render";
        return r;
    }
    if (!cursorsGiven.empty() && mode != "--report") {
        r.error = cursorsGiven + " goes with --report";
        return r;
    }
    // The window has no use for a channel list, and neither do the modes that export or check
    // records.
    if (!channelsGiven.empty() && (mode.empty() || mode == "--export-records" || mode == "--check")) {
        r.error = channelsGiven + " goes with --render, --stats or --report";
        return r;
    }
    if (!measureGiven.empty() && (mode.empty() || mode == "--export-records")) {
        r.error = measureGiven + " goes with --render, --stats, --report or --check";
        return r;
    }
    // This needs the full list of files, so it has to run before the list is cut to the reference
    // below.
    if (!alignGiven.empty() && ((mode != "--render" && mode != "--stats") || files.size() < 2)) {
        r.error = alignGiven + " goes with --render or --stats of several files";
        return r;
    }
    // Several files: --render and --stats lay them over the first.
    if ((mode == "--render" || mode == "--stats") && files.size() > 1) {
        // The reference counts as well: three files need three records, the first of them in the
        // reference.
        if (align.by == plot::AlignBy::Record && align.records.size() != files.size()) {
            r.error = "--align record: wants one record for each of the " + std::to_string(files.size()) +
                      " files, not " + std::to_string(align.records.size());
            return r;
        }
        // Only the picture has this cap; --stats takes any number of files.
        if (mode == "--render" && files.size() > render::kMaxOverlaidFiles) {
            r.error = "--render draws at most " + std::to_string(render::kMaxOverlaidFiles) + " files over each other";
            return r;
        }
        // The files after the first move to others and the list is cut to the reference. This lets
        // --render and --stats pass the test for exactly one file further down, while two files
        // for --report, --check or --export-records still fail it.
        req.others.assign(files.begin() + 1, files.end());
        stats.others = req.others;
        files.resize(1);
    }
    // Copied only now, when all options have been read. Without --align this hands over the
    // default alignment.
    req.align = align;
    stats.align = align;
    req.measure = measureOptions;
    stats.measure = measureOptions;
    report.measure = measureOptions;
    if (mode.empty()) {
        // Most other options were already refused for the window by the tests above; the range is
        // tested here. No file at all is fine, as the window can open empty.
        if (!rangeGiven.empty()) {
            r.error = rangeGiven + " goes with --render, --stats, --report, --export-records or --check";
        } else if (files.size() > render::kMaxOverlaidFiles) {
            r.error = "the window lays at most " + std::to_string(render::kMaxOverlaidFiles) + " files over each other";
        } else if (!files.empty()) {
            // The first file is the reference; moreFiles stays empty when only one was given.
            r.options.file = files.front();
            r.options.moreFiles.assign(files.begin() + 1, files.end());
        }
        return r;
    }
    // From here on a mode was given, and each mode needs one input, so files.front() below is
    // valid.
    if (files.size() != 1) {
        r.error = files.empty() ? "no log file given" : "more than one log file given";
        return r;
    }
    if (mode == "--stats") {
        stats.input = files.front();
        r.options.stats = stats;
        return r;
    }
    if (mode == "--report") {
        // A name for standard output has no ending to check, so it is let through; otherwise the
        // case of ".pdf" does not matter.
        if (!EndsWithNoCase(report.output, ".pdf") && !NamesStandardOutput(report.output)) {
            r.error = "the report's name must end in .pdf: " + report.output;
            return r;
        }
        report.input = files.front();
        r.options.report = report;
        return r;
    }
    if (mode == "--check") {
        // The limits come from the profile alone, so without one there would be nothing to check.
        if (measureOptions.profile.empty()) {
            r.error = "--check needs --profile FILE: the limits to check the records against";
            return r;
        }
        check.measure = measureOptions;
        check.input = files.front();
        r.options.check = check;
        return r;
    }
    if (mode == "--export-records") {
        // The output name is taken with any ending, unlike those of the report and the picture.
        exportRecords.input = files.front();
        r.options.exportRecords = exportRecords;
        return r;
    }
    // The ending of the name picks the format. Standard output has none, so there req.format keeps
    // its default; any other name without a known ending is an error.
    if (const auto format = render::PictureFormatOf(req.output)) {
        req.format = *format;
    } else if (!NamesStandardOutput(req.output)) {
        r.error = "the picture's name must end in .png or .svg: " + req.output;
        return r;
    }
    // The other four modes have returned by now, so this can only be --render.
    req.input = files.front();
    r.options.render = req;
    return r;
}

}  // namespace kx470::view
