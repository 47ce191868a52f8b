// SPDX-License-Identifier: GPL-3.0-or-later
// kx470-view's command line: what is accepted, what is refused, and channel lists.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "view/ViewOptions.h"

namespace kx470::view {
namespace {

// Puts the program's name in front of the arguments, since ParseViewOptions takes main's argc and
// argv, where entry 0 is not an option. The vector is taken by value, so the insertion changes
// only this copy. Unlike main's argv, the array has no null pointer after the last entry: the
// count alone marks its end.
ParsedOptions Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "kx470-view");
    return ParseViewOptions(static_cast<int>(args.size()), args.data());
}

TEST(ViewOptions, RenderRequestsAndTheirDefaults) {
    const ParsedOptions plain = Parse({"--render", "out.png", "log.csv"});
    // The ASSERT lines end the test before a request that was not made is read: render is an
    // optional, and reading an empty one through -> is undefined. The parser's message is printed
    // as the reason.
    ASSERT_TRUE(plain.error.empty()) << plain.error;
    ASSERT_TRUE(plain.options.render.has_value());
    EXPECT_EQ(plain.options.render->output, "out.png");
    EXPECT_EQ(plain.options.render->input, "log.csv");
    EXPECT_EQ(plain.options.render->width, 1920);
    EXPECT_EQ(plain.options.render->height, 1080);
    EXPECT_EQ(plain.options.render->channels, render::FileChannels()) << "the file's own 28 columns";
    EXPECT_EQ(plain.options.render->axis, plot::XAxis::Record);
    EXPECT_EQ(plain.options.render->theme, render::Theme::Light);

    // The file comes first and --render last, so the parser can only judge which options go
    // together once it has seen them all. Channel names and the picture's suffix are matched in
    // either case.
    const ParsedOptions full = Parse({"log.csv", "--x", "runtime", "--size", "640x480", "--channels",
                                      "dc1-volts,AC1-RPM,2", "--theme", "dark", "--render", "OUT.SVG"});
    ASSERT_TRUE(full.error.empty()) << full.error;
    EXPECT_EQ(full.options.render->width, 640);
    EXPECT_EQ(full.options.render->height, 480);
    EXPECT_EQ(full.options.render->axis, plot::XAxis::RunTime);
    // Channels count from 0 and a number in the list is a column of the file, two higher: column 2
    // is channel 0. By name, dc1-volts is channel 8 and AC1-RPM is channel 4.
    EXPECT_EQ(full.options.render->channels, render::ChannelSet().set(8).set(4).set(0));
    EXPECT_EQ(full.options.render->theme, render::Theme::Dark);
    EXPECT_FALSE(full.options.render->clockAxis);

    // Power by name, the time, the clock and a profile.
    const ParsedOptions measured =
        Parse({"--render", "p.png", "--channels", "DC3-Power,ac1-power", "--x", "clock", "--clock",
               "1=2026-03-29T00:00:00+01:00", "--time-base", "2.5", "--profile", "site.json", "log.csv"});
    ASSERT_TRUE(measured.error.empty()) << measured.error;
    const RenderRequest& r = *measured.options.render;
    // Power channels have their own numbering, which PowerChannel turns into a place in the same
    // set: ac1-power is 0 and DC3-Power is 4.
    EXPECT_EQ(r.channels, render::ChannelSet().set(measure::PowerChannel(4)).set(measure::PowerChannel(0)));
    // "--x clock" sets two fields, this flag and the run-time axis. Code that looks at axis alone
    // cannot tell it from "--x runtime", which leaves the flag false as checked above.
    EXPECT_TRUE(r.clockAxis);
    EXPECT_EQ(r.axis, plot::XAxis::RunTime) << "the clock labels the run-time axis";
    ASSERT_TRUE(r.measure.timeBase);
    // The time base is compared in whole nanoseconds, so 2.5 seconds must come out as exactly
    // 2,500,000,000 with no rounding.
    EXPECT_EQ(r.measure.timeBase->nanoseconds(), 2'500'000'000);
    EXPECT_EQ(r.measure.profile, "site.json");
    ASSERT_TRUE(r.measure.clock);
    EXPECT_EQ(r.measure.clock->number, 1u);
    // With "mtime" the clock option is present but its time is empty. Whoever uses the option must
    // test for that before reading the time.
    const ParsedOptions mtime = Parse({"--stats", "--clock", "last=mtime", "log.csv"});
    ASSERT_TRUE(mtime.error.empty()) << mtime.error;
    EXPECT_EQ(mtime.options.stats->measure.clock->at, measure::ClockOption::At::Last);
    EXPECT_FALSE(mtime.options.stats->measure.clock->time) << "the file's modification time";
}

// With no request set, options.file alone says what the window opens, and it is empty when no file
// is named. The cases here are no file and one; too many files are among the refusals below.
TEST(ViewOptions, WithoutRenderTheWindowOpensAtMostOneFile) {
    // The first pair is an empty argument list, so the parser gets nothing but the program's name.
    for (const auto& [args, file] :
         std::vector<std::pair<std::vector<const char*>, std::string>>{{{}, ""}, {{"log.csv"}, "log.csv"}}) {
        const ParsedOptions r = Parse(args);
        EXPECT_TRUE(r.error.empty()) << r.error;
        EXPECT_FALSE(r.options.render.has_value());
        EXPECT_EQ(r.options.file, file);
    }
}

TEST(ViewOptions, RefusesWhatItCannotDo) {
    // Many rows are an accepted command with one thing wrong, so keep the rest of a row valid when
    // adding one. "10x10" has the right form but is under the smallest side of 64; "30" is one
    // past the last column, 29; "dc1-volts," leaves an empty name after the comma. In "--stats
    // --profile log.csv" the option takes log.csv as its value, which leaves no file to read.
    const std::vector<std::vector<const char*>> refused = {
        {"a.csv", "b.csv", "c.csv", "d.csv", "e.csv"},  // the window lays four over each other at most
        {"--size", "800x600", "log.csv"},               // picture options need --render
        {"--x", "runtime"},
        {"--render", "out.png"},                                               // no file
        {"--render", "out.png", "a.csv", "b.csv", "c.csv", "d.csv", "e.csv"},  // four over each other at most
        {"--render", "out.jpg", "log.csv"},
        {"--render"},
        {"--render", "out.png", "--size", "100", "log.csv"},
        {"--render", "out.png", "--size", "10x10", "log.csv"},
        {"--render", "out.png", "--size", "800x600x3", "log.csv"},
        {"--render", "out.png", "--x", "time", "log.csv"},
        {"--render", "out.png", "--theme", "grey", "log.csv"},
        {"--stats", "--theme", "dark", "log.csv"},  // reports and statistics have no theme
        {"--report", "out.pdf", "--theme", "dark", "log.csv"},
        {"--render", "out.png", "--channels", "dc11-volts", "log.csv"},
        {"--render", "out.png", "--channels", "1", "log.csv"},  // column 1 is the run time
        {"--render", "out.png", "--channels", "30", "log.csv"},
        {"--render", "out.png", "--channels", "dc1-volts,", "log.csv"},
        {"--render", "out.png", "--frobnicate", "log.csv"},
        {"--range", "1:5", "log.csv"},  // --range and --channels need --render or --stats
        {"--channels", "battery", "log.csv"},
        {"--json", "log.csv"},
        {"--render", "out.png", "--json", "log.csv"},
        {"--stats", "--size", "800x600", "log.csv"},
        {"--stats", "--x", "runtime", "log.csv"},
        {"--stats", "--render", "out.png", "log.csv"},
        {"--stats"},
        {"--stats", "--align", "record:1", "a.csv", "b.csv"},  // a record for each file
        {"--stats", "--align", "middle", "a.csv", "b.csv"},
        {"--report", "out.pdf", "--align", "last", "a.csv"},
        {"--stats", "--align", "last", "a.csv"},  // one file: nothing to align
        {"--stats", "--range"},
        {"--report"},  // no name
        {"--report", "out.pdf"},
        {"--report", "out.png", "log.csv"},
        {"--report", "out.pdf", "--json", "log.csv"},
        {"--report", "out.pdf", "--size", "800x600", "log.csv"},
        {"--report", "out.pdf", "--x", "record", "log.csv"},
        {"--report", "out.pdf", "--stats", "log.csv"},
        {"--report", "out.pdf", "--render", "out.png", "log.csv"},
        {"--report", "out.pdf", "--range", "0:3", "log.csv"},
        {"--export-records"},
        {"--export-records", "out.csv"},
        {"--export-records", "out.csv", "a.csv", "b.csv"},
        {"--export-records", "out.csv", "--channels", "battery", "log.csv"},
        {"--export-records", "out.csv", "--json", "log.csv"},
        {"--export-records", "out.csv", "--size", "800x600", "log.csv"},
        {"--export-records", "out.csv", "--report", "out.pdf", "log.csv"},
        {"--export-records", "out.csv", "--stats", "log.csv"},
        {"--export-records", "out.csv", "--time-base", "2", "log.csv"},  // records keep the download's format
        {"--profile", "p.json", "log.csv"},                              // the window takes View > Profile
        {"--stats", "--time-base", "0", "log.csv"},
        {"--stats", "--time-base", "+1", "log.csv"},
        {"--stats", "--time-base", "1e3", "log.csv"},
        {"--stats", "--clock", "1=2026-03-29T00:00:00", "log.csv"},  // no offset: not an instant
        {"--stats", "--clock", "0=2026-03-29T00:00:00Z", "log.csv"},
        {"--stats", "--clock", "last=yesterday", "log.csv"},
        {"--stats", "--profile", "log.csv"},
        {"--render", "out.png", "--channels", "dc11-power", "log.csv"},
    };
    // A refusal must set the error and also leave all four requests empty, even where a good
    // "--render out.png" came before the bad argument. A caller then never finds a half-read
    // request beside an error.
    for (const auto& args : refused) {
        const ParsedOptions r = Parse(args);
        std::string line;
        // The arguments are joined again for the failure message, as the loop gives no other hint
        // of which row failed.
        for (const char* a : args) line += std::string(a) + " ";
        EXPECT_FALSE(r.error.empty()) << line;
        EXPECT_FALSE(r.options.render.has_value()) << line;
        EXPECT_FALSE(r.options.stats.has_value()) << line;
        EXPECT_FALSE(r.options.report.has_value()) << line;
        EXPECT_FALSE(r.options.exportRecords.has_value()) << line;
    }
}

TEST(ViewOptions, ReportAndExportRequests) {
    // The suffix is accepted in capitals, and the name is kept as it was typed.
    const ParsedOptions report = Parse({"--report", "Out.PDF", "log.csv"});
    ASSERT_TRUE(report.error.empty()) << report.error;
    ASSERT_TRUE(report.options.report.has_value());
    EXPECT_EQ(report.options.report->output, "Out.PDF");
    EXPECT_EQ(report.options.report->input, "log.csv");
    EXPECT_FALSE(report.options.report->range.has_value());
    // Unlike a picture, whose channels default to the file's columns at once, a report leaves them
    // unset: the choice needs the file's contents, so it falls to the code that reads the file.
    EXPECT_FALSE(report.options.report->channels.has_value()) << "the window's first channels, chosen by the file";

    const ParsedOptions chosen = Parse({"--channels", "battery", "log.csv", "--range", "2:9", "--report", "r.pdf"});
    ASSERT_TRUE(chosen.error.empty()) << chosen.error;
    EXPECT_EQ(chosen.options.report->channels, render::ChannelSet().set(1));
    // The extra parentheses are needed: braces do not shield a comma from the preprocessor, and
    // EXPECT_EQ would see three arguments. Comparing the optional itself also fails cleanly when
    // no range was set.
    EXPECT_EQ(chosen.options.report->range, (RecordRange{2, 9}));

    // Both ends of a range belong to it, so 4:4 is the one record 4 and not an empty range.
    const ParsedOptions exported = Parse({"--export-records", "part.csv", "--range", "4:4", "log.csv"});
    ASSERT_TRUE(exported.error.empty()) << exported.error;
    ASSERT_TRUE(exported.options.exportRecords.has_value());
    EXPECT_FALSE(exported.options.report.has_value());
    EXPECT_EQ(exported.options.exportRecords->output, "part.csv");
    EXPECT_EQ(exported.options.exportRecords->input, "log.csv");
    EXPECT_EQ(exported.options.exportRecords->range, (RecordRange{4, 4}));
    EXPECT_FALSE(Parse({"--export-records", "all.csv", "log.csv"}).options.exportRecords->range.has_value());
}

TEST(ViewOptions, StatsRequests) {
    const ParsedOptions plain = Parse({"--stats", "log.csv"});
    ASSERT_TRUE(plain.error.empty()) << plain.error;
    ASSERT_TRUE(plain.options.stats.has_value());
    EXPECT_FALSE(plain.options.render.has_value());
    EXPECT_EQ(plain.options.stats->input, "log.csv");
    EXPECT_FALSE(plain.options.stats->range.has_value());
    EXPECT_FALSE(plain.options.stats->channels.has_value()) << "the window's first channels, chosen by the file";
    EXPECT_FALSE(plain.options.stats->json);

    // --json, --channels and --range all stand before the --stats that allows them. "battery,10"
    // mixes a name with a column: battery is channel 1, and column 10 is channel 10 - 2 = 8.
    const ParsedOptions full = Parse({"--json", "--channels", "battery,10", "log.csv", "--range", "3:7", "--stats"});
    ASSERT_TRUE(full.error.empty()) << full.error;
    ASSERT_TRUE(full.options.stats.has_value());
    EXPECT_TRUE(full.options.stats->json);
    EXPECT_EQ(full.options.stats->channels, render::ChannelSet().set(1).set(8));
    EXPECT_EQ(full.options.stats->range, (RecordRange{3, 7}));

    // --range goes with a picture too and fills the same kind of field as for statistics.
    const ParsedOptions picture = Parse({"--render", "out.png", "--range", "10:10", "log.csv"});
    ASSERT_TRUE(picture.error.empty()) << picture.error;
    EXPECT_EQ(picture.options.render->range, (RecordRange{10, 10}));
}

TEST(ViewOptions, RangesAreTwoRecordNumbersFromOneInOrder) {
    // nullopt marks a text that must be refused. 65536:131072 shows that record numbers are not
    // held to 16 bits, and the 23-digit number must be refused rather than wrap round to a small
    // one. The parser cannot know how many records a file holds, so a range past its end is found
    // only when the file is read.
    const struct {
        const char* text;
        std::optional<RecordRange> range;
    } cases[] = {
        {"1:1", RecordRange{1, 1}},
        {"2:10", RecordRange{2, 10}},
        {"65536:131072", RecordRange{65536, 131072}},
        {"0:5", std::nullopt},  // the first record is 1
        {"5:4", std::nullopt},
        {"5", std::nullopt},
        {"5:", std::nullopt},
        {":5", std::nullopt},
        {"1:2:3", std::nullopt},
        {"-1:5", std::nullopt},
        {"+1:5", std::nullopt},
        {" 1:5", std::nullopt},
        {"1-5", std::nullopt},
        {"a:b", std::nullopt},
        {"1:99999999999999999999999", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        // Each text is tried twice: on the parsing function itself, then as an option's value on a
        // whole command line. The second check ties the two together: there is an error exactly
        // when the function gives no range.
        EXPECT_EQ(ParseRecordRange(c.text), c.range) << '"' << c.text << '"';
        const ParsedOptions r = Parse({"--stats", "--range", c.text, "log.csv"});
        EXPECT_EQ(r.error.empty(), c.range.has_value()) << '"' << c.text << "\": " << r.error;
    }
}

// --cursors A or A:B, with --report only; B may lie before A, as in the window.
TEST(ViewOptions, CursorsAreOneOrTwoRecordNumbersForTheReport) {
    // Order is kept, not sorted: 9:7 puts A at 9 and B at 7, where a range would be refused. "7"
    // leaves B unset, but "3:" is refused, since the colon promises a B.
    const struct {
        const char* text;
        std::optional<CursorRecords> cursors;
    } cases[] = {
        {"7", CursorRecords{7, std::nullopt}},
        {"7:9", CursorRecords{7, 9}},
        {"9:7", CursorRecords{9, 7}},
        {"5:5", CursorRecords{5, 5}},
        {"0", std::nullopt},
        {"3:0", std::nullopt},
        {"3:", std::nullopt},
        {":3", std::nullopt},
        {"1:2:3", std::nullopt},
        {"-2", std::nullopt},
        {"x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseCursorRecords(c.text), c.cursors) << '"' << c.text << '"';
        const ParsedOptions r = Parse({"--report", "r.pdf", "--cursors", c.text, "log.csv"});
        EXPECT_EQ(r.error.empty(), c.cursors.has_value()) << '"' << c.text << "\": " << r.error;
        // A refused command has no report to look into, so the cursors are compared only for the
        // accepted texts.
        if (c.cursors) {
            EXPECT_EQ(r.options.report->cursors, c.cursors);
        }
    }
    // The whole message is compared, so a change to its wording has to be made here as well.
    EXPECT_EQ(Parse({"--stats", "--cursors", "3", "log.csv"}).error, "--cursors goes with --report");
    EXPECT_EQ(Parse({"--render", "a.png", "--cursors", "3", "log.csv"}).error, "--cursors goes with --report");
}

TEST(ViewOptions, ChannelListsTakeNamesAndColumnNumbers) {
    struct Case {
        const char* list;
        std::vector<std::size_t> channels;
    };
    // The expected values are channel numbers: a column in the list lies two above its channel, so
    // 29 gives 27 and 10 gives 8. "3,3" names one channel twice, which is no error and sets it
    // once.
    const Case cases[] = {
        {"temperature", {0}},
        {"battery,29", {1, 27}},
        {"ac2-amps,ac2-rpm,dc10-volts", {6, 7, 26}},
        {"Dc1-Amps,10", {9, 8}},
        {"3,3", {1}},  // column 3 is the battery
    };
    for (const Case& c : cases) {
        std::string bad;
        const auto set = ParseChannelList(c.list, bad);
        ASSERT_TRUE(set.has_value()) << c.list << ": " << bad;
        render::ChannelSet want;
        for (const std::size_t ch : c.channels) want.set(ch);
        EXPECT_EQ(*set, want) << c.list;
    }
    std::string bad;
    // One bad entry refuses the whole list, although dc1-volts before it is good. The list is
    // split at commas only, so the entry comes back through bad with its spaces, ready for a
    // message.
    EXPECT_FALSE(ParseChannelList("dc1-volts,dc1 volts x", bad).has_value());
    EXPECT_EQ(bad, "dc1 volts x");
}

// "--" ends the options: a file may start with "-". A name of standard output is a picture or a
// report whatever its suffix.
TEST(ViewOptions, DoubleDashEndsTheOptionsAndStandardOutputNeedsNoSuffix) {
    const ParsedOptions stats = Parse({"--stats", "--", "-odd.csv"});
    ASSERT_TRUE(stats.error.empty()) << stats.error;
    EXPECT_EQ(stats.options.stats->input, "-odd.csv");
    // After "--" even the name of a real option is a file: the window opens "--render" and no
    // picture is asked for.
    const ParsedOptions window = Parse({"--", "--render"});
    ASSERT_TRUE(window.error.empty()) << window.error;
    EXPECT_EQ(window.options.file, "--render");
    EXPECT_FALSE(window.options.render.has_value());
    // The align list has one record for each file, in the order of the files: 3 for a.csv and 1
    // for -b.csv. The first file becomes input and the rest go to others.
    const ParsedOptions two = Parse({"--stats", "--align", "record:3,1", "--", "a.csv", "-b.csv"});
    ASSERT_TRUE(two.error.empty()) << two.error;
    EXPECT_EQ(two.options.stats->input, "a.csv");
    EXPECT_EQ(two.options.stats->others, std::vector<std::string>{"-b.csv"});
    EXPECT_EQ(two.options.stats->align, (plot::AlignOption{plot::AlignBy::Record, {3, 1}}));
    const ParsedOptions three = Parse({"--render", "out.png", "a.csv", "b.csv", "c.csv"});
    ASSERT_TRUE(three.error.empty()) << three.error;
    EXPECT_EQ(three.options.render->others, (std::vector<std::string>{"b.csv", "c.csv"}));
    // Several files without --align are accepted and get the default alignment.
    EXPECT_EQ(three.options.render->align, plot::AlignOption{});

    // With no suffix to choose by, standard output gets a PNG; for an ordinary name the suffix
    // decides, as OUT.SVG does below.
    const ParsedOptions picture = Parse({"--render", "/dev/stdout", "log.csv"});
    ASSERT_TRUE(picture.error.empty()) << picture.error;
    EXPECT_EQ(picture.options.render->format, render::PictureFormat::Png);
    EXPECT_EQ(Parse({"--render", "OUT.SVG", "log.csv"}).options.render->format, render::PictureFormat::Svg);
    EXPECT_TRUE(Parse({"--report", "/dev/stdout", "log.csv"}).error.empty());
}

}  // namespace
}  // namespace kx470::view
