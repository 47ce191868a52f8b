// SPDX-License-Identifier: GPL-3.0-or-later
// kx470-view --check, and the limits and marks of --stats, run as a user would run them without
// a display: a small file typed out (tests/measure/ExcursionFile.h) with excursions at its first
// and its last record, records exactly at a limit, one shorter than for_s, two channels; the exit
// codes and the JSON a script reads.

#include <gtest/gtest.h>

#include <QImage>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "logfile/ColumnRecords.h"
#include "measure/FileSettings.h"
#include "tests/measure/ExcursionFile.h"
#include "tests/support/JsonReader.h"
#include "tests/support/RunCommand.h"
#include "tests/support/ScratchDir.h"
#include "viewer/PlotWidget.h"
#include "viewer/ViewerWindow.h"

namespace kx470::test {
namespace {

// Gives back one stream of the program alone, with its exit code. By default stderr is dropped, so
// that a JSON parser sees nothing but stdout. With stdout_ false the order of the redirections
// matters: stderr is first pointed at the pipe that is read, then stdout is thrown away; the other
// way round both would be lost. The arguments go to a shell unquoted, so a path with a space in it
// would fall apart.
CommandResult RunView(const std::string& arguments, bool stdout_ = true) {
    return RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + std::string(KX470_VIEW_PATH) + " " +
                      arguments + (stdout_ ? " 2>/dev/null" : " 2>&1 >/dev/null"));
}

// Gives each test a file ex.csv of its own in a scratch directory. Settings that one test puts
// beside the file therefore cannot reach another.
class ViewCheck : public ::testing::Test {
protected:
    void SetUp() override { WriteCsvRange(Path("ex.csv"), ExcursionFile(), 0, ExcursionFile().size()); }
    std::string Path(const char* name) const { return (m_dir.path() / name).string(); }
    // Writes a profile and returns its path, ready for the command line. The stream is a
    // temporary, closed at the end of its statement, so the text is on disk before the program
    // runs. A name used again replaces the earlier profile.
    std::string Profile(const char* name, const std::string& json) const {
        std::ofstream(Path(name)) << json;
        return Path(name);
    }

    ScratchDir m_dir{"kx470-view-check"};
};

// Each excursion as "channel first-last duration worst counts", from the JSON.
std::vector<std::string> Excursions(const JsonValue& doc) {
    // The order is that of the JSON, limit by limit and then excursion by excursion, so a
    // comparison with an expected list checks the order as well.
    std::vector<std::string> out;
    for (const JsonValue& limit : doc.At("limits").array) {
        for (const JsonValue& e : limit.At("excursions").array) {
            // The numbers are compared as text and not as values, so the decimals count too: a
            // worst value of 10.90 must not come out as 10.9. A line reads, for example, "dc1
            // volts 7-9 30 s 15.00".
            out.push_back(limit.At("channel").string + " " + e.At("first").numberText + "-" + e.At("last").numberText +
                          " " + e.At("duration_s").numberText + " s " + e.At("worst").numberText +
                          (e.At("counts").boolean ? "" : " (not counted)"));
        }
    }
    return out;
}

TEST_F(ViewCheck, VerdictExcursionsAndExitCodeOfEachProfile) {
    // An excursion lasts from its first record to the next record back inside. Records lie 10 s
    // apart, so 7-9 ends at record 10 and takes 30 s. In the range 8:10 the same stretch starts at
    // record 8 and takes 20 s. One still open at the last record ends there: 10-10 takes 0 s,
    // which fails a limit without for_s but does not count against a for_s of 0.5.
    const struct {
        const char* name;
        std::string limits;
        // Counted from 1, with both ends included, as the record numbers in the output are.
        const char* range;  // "" for the whole file
        // 0 when every limit holds, 3 when one fails. An excursion that is too short to count is
        // still listed but leaves the code at 0.
        int exitCode;
        std::vector<std::string> excursions;
    } cases[] = {
        {"none: every record inside, those exactly at 10.90 and 15.00 too",
         R"({"dc1-volts": {"min": 10.9, "max": 15}})",
         "",
         0,
         {}},
        // Record 2 is exactly 11.00 and ends the first excursion; records 6 and 10 are exactly
        // 14.40 and stay inside.
        {"at the first record, at limits, above for three records",
         R"({"dc1-volts": {"min": 11.00, "max": 14.40}})",
         "",
         3,
         {"dc1 volts 1-1 10 s 10.90", "dc1 volts 4-4 10 s 10.99", "dc1 volts 7-9 30 s 15.00"}},
        // The file ends outside: the last record's own run time ends it, 0 s.
        {"at the last record", R"({"dc2-volts": {"min": 10}})", "", 3, {"dc2 volts 10-10 0 s 9.00"}},
        {"shorter than for_s does not count",
         R"({"dc2-volts": {"min": 10, "for_s": 0.5}})",
         "",
         0,
         {"dc2 volts 10-10 0 s 9.00 (not counted)"}},
        {"two channels, the range's first record starts one",
         R"({"dc1-volts": {"max": 14.4}, "dc2-volts": {"min": 10, "for_s": 1}})",
         "8:10",
         3,
         {"dc1 volts 8-9 20 s 15.00", "dc2 volts 10-10 0 s 9.00 (not counted)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case holds only the inner object of limits; the braces and the key around it are added
        // here. p.json is written anew for each case.
        const std::string profile = Profile("p.json", std::string(R"({"limits": )") + c.limits + "}");
        const std::string range = *c.range ? std::string(" --range ") + c.range : std::string();
        const CommandResult json = RunView("--check --json --profile " + profile + range + " " + Path("ex.csv"));
        EXPECT_EQ(json.exitCode, c.exitCode);
        JsonValue doc;
        // Stops at output that does not parse, since every check after it reads the document.
        ASSERT_NO_THROW(doc = ParseJson(json.output)) << json.output;
        // The verdict expected is worked out from the exit code, so a case cannot ask for two that
        // disagree.
        EXPECT_EQ(doc.At("verdict").string, c.exitCode == 0 ? "pass" : "fail");
        EXPECT_EQ(Excursions(doc), c.excursions);
        // The text says the same verdict, with the same exit code.
        const CommandResult text = RunView("--check --profile " + profile + range + " " + Path("ex.csv"));
        EXPECT_EQ(text.exitCode, c.exitCode);
        EXPECT_NE(text.output.find(c.exitCode == 0 ? "Verdict: pass" : "Verdict: FAIL"), std::string::npos)
            << text.output;
    }
}

TEST_F(ViewCheck, UsageAndFileErrors) {
    // Three profiles: one that can be used, one with names but no limits, and one whose min lies
    // above its max.
    const std::string limits = Profile("limits.json", R"({"limits": {"dc1-volts": {"min": 11}}})");
    const std::string names = Profile("names.json", R"({"names": {"dc1": "Pump"}})");
    const std::string bad = Profile("bad.json", R"({"limits": {"dc1-volts": {"min": 14.4, "max": 11}}})");
    const struct {
        std::string arguments;
        // 1 is for a command line or a profile that cannot be used, 2 for a log that cannot serve:
        // a missing file, or a range up to record 11 of a file of 10. Neither can be mistaken for
        // the 3 of a failed limit.
        int exitCode;
        const char* says;
    } cases[] = {
        {"--check " + Path("ex.csv"), 1, "--check needs --profile FILE"},
        {"--check --profile " + names + " " + Path("ex.csv"), 1, "sets no limits"},
        {"--check --profile " + bad + " " + Path("ex.csv"), 1, "min 14.40 is above max 11.00"},
        {"--check --channels dc1-volts --profile " + limits + " " + Path("ex.csv"), 1, "--channels goes with"},
        {"--check --profile " + limits + " " + Path("missing.csv"), 2, "missing.csv"},
        {"--check --range 5:11 --profile " + limits + " " + Path("ex.csv"), 2, "10 records"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // The messages are looked for on stderr, hence the false; a message printed to stdout
        // would not be found.
        const CommandResult r = RunView(c.arguments, false);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

// --stats --json carries --check --json's verdict and limits for the same records, and the marks
// kept beside the file; the text the time outside each limit.
TEST_F(ViewCheck, StatsCarryTheCheckAndTheFilesMarks) {
    std::string error;
    const std::optional<measure::FileIdentity> identity = measure::IdentifyFile(Path("ex.csv"), error);
    ASSERT_TRUE(identity) << error;
    measure::FileSettings settings;
    // Marks count records from 0 here and from 1 in the output, so 6 to 8 comes out as 7 to 9. The
    // quotes in the note must survive the settings file and the JSON. The third mark ends at
    // record 41, beyond the ten of the file.
    settings.marks = {measure::MarkBetween(6, 8, "relay \"K2\" chattered"), measure::MarkBetween(0, 0, "start"),
                      measure::MarkBetween(3, 40, "of a longer file")};
    std::ofstream(measure::SettingsStore::BesidePath(Path("ex.csv")))
        << measure::SettingsText("ex.csv", *identity, settings);

    const std::string profile = Profile("p.json", R"({"limits": {"dc1-volts": {"min": 11, "max": 14.4}}})");
    // The range leaves out record 1, which is below the limit, and record 10, which would have
    // ended the last excursion. That one now ends at record 9 and takes 20 s instead of 30.
    const std::string args = " --range 2:9 --profile " + profile + " " + Path("ex.csv");
    const CommandResult stats = RunView("--stats --json" + args);
    const CommandResult check = RunView("--check --json" + args);
    ASSERT_EQ(stats.exitCode, 0);  // a failed limit is no failure of --stats
    ASSERT_EQ(check.exitCode, 3);
    JsonValue s, c;
    ASSERT_NO_THROW(s = ParseJson(stats.output)) << stats.output;
    ASSERT_NO_THROW(c = ParseJson(check.output)) << check.output;
    EXPECT_EQ(s.At("verdict").string, "fail");
    EXPECT_EQ(Excursions(s), Excursions(c));
    EXPECT_EQ(Excursions(s), (std::vector<std::string>{"dc1 volts 4-4 10 s 10.99", "dc1 volts 7-9 20 s 15.00"}));
    // The sum of the two excursions, 10 s and 20 s.
    EXPECT_EQ(s.At("limits").array.at(0).At("time_outside_s").numberText, "30");
    const std::vector<JsonValue>& marks = s.At("marks").array;
    ASSERT_EQ(marks.size(), 2u);  // the one beyond the file's records left out
    // The marks keep the order they were stored in, not that of their records. They are not cut to
    // the range either: the mark on record 1 is listed although the range starts at 2.
    EXPECT_EQ(marks[0].At("first").numberText, "7");
    EXPECT_EQ(marks[0].At("last").numberText, "9");
    EXPECT_EQ(marks[0].At("note").string, "relay \"K2\" chattered");
    EXPECT_EQ(marks[1].At("first").numberText, "1");

    const CommandResult text = RunView("--stats" + args);
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_NE(text.output.find("Limits: FAIL\ndc1 volts (min 11.00 V, max 14.40 V): FAIL, 30 s (0:00:30) outside in 2 "
                               "excursions\n"),
              std::string::npos)
        << text.output;

    // Without limits: no verdict, the marks still.
    const CommandResult plain = RunView("--stats --json " + Path("ex.csv"));
    ASSERT_NO_THROW(s = ParseJson(plain.output)) << plain.output;
    EXPECT_EQ(s.Find("verdict"), nullptr);
    EXPECT_EQ(s.At("marks").array.size(), 2u);
}

// The durations in the time base in force: the one kept for the file, unless --time-base or the
// profile gives one.
TEST_F(ViewCheck, DurationsInTheTimeBaseKeptForTheFileOrGiven) {
    std::string error;
    const std::optional<measure::FileIdentity> identity = measure::IdentifyFile(Path("ex.csv"), error);
    ASSERT_TRUE(identity) << error;
    measure::FileSettings settings;
    settings.timeBase = measure::ParseTimeBase("2.5").value;
    std::ofstream(measure::SettingsStore::BesidePath(Path("ex.csv")))
        << measure::SettingsText("ex.csv", *identity, settings);
    const std::string kept = Profile("kept.json", R"({"limits": {"dc1-volts": {"max": 14.4}}})");
    const std::string own = Profile("own.json", R"({"time_base_s": 3, "limits": {"dc1-volts": {"max": 14.4}}})");
    const struct {
        std::string arguments;
        const char* duration;
    } cases[] = {
        {"--profile " + kept, "75"},
        {"--time-base 1 --profile " + kept, "30"},
        {"--profile " + own, "90"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CommandResult r = RunView("--check --json " + c.arguments + " " + Path("ex.csv"));
        EXPECT_EQ(r.exitCode, 3);
        JsonValue doc;
        ASSERT_NO_THROW(doc = ParseJson(r.output)) << r.output;
        // With a max and no min, the low records 1 and 4 are no excursions, so the first one
        // listed is 7 to 9.
        EXPECT_EQ(doc.At("limits").array.at(0).At("excursions").array.at(0).At("duration_s").numberText, c.duration);
    }
}

// The report's section on limits and marks, as pdftotext reads it, of the whole file and of a
// range (the marks on its records alone).
TEST_F(ViewCheck, TheReportListsTheLimitsTheVerdictTheLongestExcursionsAndTheMarks) {
    std::string error;
    const std::optional<measure::FileIdentity> identity = measure::IdentifyFile(Path("ex.csv"), error);
    ASSERT_TRUE(identity) << error;
    measure::FileSettings settings;
    // The second mark is given with its ends the wrong way round and must still read "records 7 to
    // 9".
    settings.marks = {measure::MarkBetween(0, 0, "start"), measure::MarkBetween(8, 6, "relay K2 chattered")};
    std::ofstream(measure::SettingsStore::BesidePath(Path("ex.csv")))
        << measure::SettingsText("ex.csv", *identity, settings);
    const std::string profile = Profile(
        "p.json", R"({"limits": {"dc1-volts": {"min": 11, "max": 14.4}, "dc2-volts": {"min": 10, "for_s": 1}}})");
    // Each call writes over the same report.pdf, so its text is read before the next call. The
    // checks inside are EXPECT because an ASSERT cannot return from a function that gives back a
    // value.
    const auto text = [&](const std::string& range) {
        const std::string pdf = Path("report.pdf");
        EXPECT_EQ(RunView("--report " + pdf + range + " --profile " + profile + " " + Path("ex.csv")).exitCode, 0);
        const CommandResult r = RunCommand("pdftotext -enc UTF-8 '" + pdf + "' -");
        EXPECT_EQ(r.exitCode, 0);
        return r.output;
    };
    const std::string whole = text("");
    // Looked for as one piece of text, which fixes the order of the lines too: longest excursion
    // first, equal ones by record. The 50 s are 10 + 10 + 30. The dc2 excursion of 0 s is shorter
    // than its for_s, so it adds no time, fails nothing and is missing from the longest ones.
    EXPECT_NE(whole.find("Limits: FAIL (1 of 2 limits failed)\n"
                         "dc1 volts (min 11.00 V, max 14.40 V): FAIL, 50 s (0:00:50) outside in 3 excursions\n"
                         "dc2 volts (min 10.00 V, for at least 1 s): pass, 0 s (0:00:00) outside in 1 excursion\n"
                         "Longest excursions:\n"
                         "dc1 volts, records 7 to 9: above 14.40 V for 30 s (0:00:30), highest 15.00 V\n"
                         "dc1 volts, record 1: below 11.00 V for 10 s (0:00:10), lowest 10.90 V\n"
                         "dc1 volts, record 4: below 11.00 V for 10 s (0:00:10), lowest 10.99 V\n"
                         "Marks:\n"
                         "record 1: start\n"
                         "records 7 to 9: relay K2 chattered\n"),
              std::string::npos)
        << whole;
    const std::string range = text(" --range 5:10");
    // The range still holds records 7 to 9, so the verdict stays; they keep their numbers in the
    // file instead of being counted from the start of the range.
    EXPECT_NE(range.find("Limits: FAIL (1 of 2 limits failed)\n"), std::string::npos) << range;
    EXPECT_NE(range.find("Marks:\nrecords 7 to 9: relay K2 chattered\n"), std::string::npos) << range;
    EXPECT_EQ(range.find("start"), std::string::npos) << range;
    // Shuts out both the mark on record 1 and the excursion there, since either line would contain
    // this text.
    EXPECT_EQ(range.find("record 1:"), std::string::npos) << range;
}

// Pixels in the shade of records outside a limit.
int ShadedPixels(const QImage& image) {
    // Counts exact matches of the colour with the alpha byte masked off, so a pixel blended with a
    // line or text does not count. An image that could not be loaded has no pixels and gives 0,
    // which is why the exit code of --render is asserted before its picture is counted.
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xffffffu) == 0xffffdcu;
    }
    return n;
}

// --render and the window draw the profile's limits (the report's are in tests/viewer).
TEST_F(ViewCheck, ThePictureAndTheWindowDrawTheProfilesLimits) {
    const std::string profile = Profile("p.json", R"({"limits": {"dc1-volts": {"min": 11, "max": 14.4}}})");
    const std::string picture = Path("ex.png");
    ASSERT_EQ(RunView("--render " + picture + " --size 800x400 --channels dc1-volts --profile " + profile + " " +
                      Path("ex.csv"))
                  .exitCode,
              0);
    EXPECT_GT(ShadedPixels(QImage(QString::fromStdString(picture))), 1000);
    // The same picture without the profile, written over the first: no shade at all shows that the
    // pixels counted before came from the limits and not from the plot's own colours.
    ASSERT_EQ(RunView("--render " + picture + " --size 800x400 --channels dc1-volts " + Path("ex.csv")).exitCode, 0);
    EXPECT_EQ(ShadedPixels(QImage(QString::fromStdString(picture))), 0);

    viewer::ViewerWindow window;
    window.resize(1000, 700);
    window.ShowColumns(ExcursionFile(), QStringLiteral("ex.csv"));
    // The count before the profile is applied, so that the shade found afterwards can only come
    // from it.
    EXPECT_EQ(ShadedPixels(window.Plot()->grab().toImage()), 0);
    ASSERT_TRUE(window.UseProfile(profile).isEmpty());
    // A min and a max on one channel make one entry, not two.
    EXPECT_EQ(window.Plot()->View().limits.size(), 1u);
    EXPECT_GT(ShadedPixels(window.Plot()->grab().toImage()), 1000);
    ASSERT_TRUE(window.UseProfile("").isEmpty());
    EXPECT_EQ(ShadedPixels(window.Plot()->grab().toImage()), 0);
}

}  // namespace
}  // namespace kx470::test
