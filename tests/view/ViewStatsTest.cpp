// SPDX-License-Identifier: GPL-3.0-or-later
// kx470-view --stats and --range, run as a user would run them without a display: statistics of
// a small file typed out, the JSON, the pictures of a range, the exit codes, and the numbers the
// viewer window's values table shows for the same records.

#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <QStringList>
#include <QTableWidget>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "logfile/CsvWriter.h"
#include "tests/support/JsonReader.h"
#include "tests/support/RecordFixtures.h"
#include "tests/support/RunCommand.h"
#include "tests/support/ScratchDir.h"
#include "view/LoadColumns.h"
#include "viewer/Channels.h"
#include "viewer/PlotWidget.h"
#include "viewer/ValuesTable.h"
#include "viewer/ViewerWindow.h"

namespace kx470::test {
namespace {

namespace fs = std::filesystem;

// Positions in a record's channel array, which CsvLine writes in this same order after the run
// time. Position 0 is therefore column 2 of the file, the c + 2 that the last test below passes to
// --channels.
constexpr std::size_t kTemperature = 0, kAc1Volts = 2, kAc1Amps = 3, kAc1Rpm = 4, kDc1Volts = 8;

// A record line as the writer puts it: hundredths as "12.340000", rpm and run time whole.
std::string CsvLine(std::int32_t runtime, const std::array<std::int16_t, kChannelCount>& stored) {
    // The run time is the first field and has no comma before it; the channels bring their own
    // commas.
    std::string line = std::to_string(runtime);
    for (std::size_t c = 0; c < kChannelCount; ++c) {
        // Widened to int, so that std::abs is defined even for -32768. The sign is printed apart
        // from the digits because -5 / 100 is 0 and would lose its minus: -5 becomes "-0.050000".
        const int v = stored[c];
        char field[32];
        if (kChannels[c].hundredths)
            std::snprintf(field, sizeof field, ",%s%d.%02d0000", v < 0 ? "-" : "", std::abs(v) / 100,
                          std::abs(v) % 100);
        else
            std::snprintf(field, sizeof field, ",%d", v);
        line += field;
    }
    // Lines end in CR LF, which is why the tests open their files in binary mode: no newline is
    // translated on the way out.
    return line + "\r\n";
}

// Six records; the AC 1 and DC 1 volts change (so the window shows those first), every other
// channel is 0 but the ones set here.
void WriteSmallLog(const fs::path& path) {
    // Hundredths of a volt: 23000 is 230.00 V. Changing one of these numbers changes minima,
    // maxima and means typed out in several tests below.
    const std::int16_t ac1Volts[] = {23000, 23010, 22990, 23000, 23020, 23000};
    // The first three are the amps behind the hand-worked power, charge and energy: -0.05, 0.03
    // and -0.07 A.
    const std::int16_t ac1Amps[] = {-5, 3, -7, 0, 2, 9};
    const std::int16_t ac1Rpm[] = {1500, 1490, 1510, 1500, 1480, 1520};
    const std::int16_t dc1Volts[] = {1200, 1230, 1190, 1250, 1210, 1220};
    // The -5 in the third record is -0.05 degrees, a value between 0 and -1 whose minus has to
    // survive both the writing and the printing.
    const std::int16_t temperature[] = {2500, 2510, -5, 2520, 2535, 2540};
    std::ofstream out(path, std::ios::binary);
    out << kCsvHeaderText.data();
    for (std::size_t i = 0; i < 6; ++i) {
        // Zeroed afresh for every record, so channels not set below are 0 and do not change
        // through the file.
        std::array<std::int16_t, kChannelCount> stored{};
        stored[kAc1Volts] = ac1Volts[i];
        stored[kAc1Amps] = ac1Amps[i];
        stored[kAc1Rpm] = ac1Rpm[i];
        stored[kDc1Volts] = dc1Volts[i];
        stored[kTemperature] = temperature[i];
        // Run times go from 10 to 15 and not from 0, so a run time printed for a range must be a
        // difference: records 2 to 5 have 11 and 14, giving 3.
        out << CsvLine(static_cast<std::int32_t>(10 + i), stored);
    }
}

// The program with no display at all, as from a console: its standard output, or its standard
// error with stdout_ false; and the exit code.
CommandResult RunView(const std::string& arguments, bool stdout_ = true) {
    // Display and Qt platform variables are removed so that settings of the session running the
    // tests do not reach the program. The order of the redirections matters: "2>&1 >/dev/null"
    // first points standard error at the captured output and then sends standard output away; the
    // other way round both would be lost.
    return RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR " +
                      std::string(KX470_VIEW_PATH) + " " + arguments + (stdout_ ? " 2>/dev/null" : " 2>&1 >/dev/null"));
}

// GoogleTest makes a new fixture object for each test and calls SetUp before its body, so
// small.csv is written anew every time and a test may add further files beside it.
class ViewStats : public ::testing::Test {
protected:
    void SetUp() override { WriteSmallLog(Path("small.csv")); }
    // Returned as a string because the callers paste it into command lines and expected messages.
    std::string Path(const char* name) const { return (m_dir.path() / name).string(); }

    ScratchDir m_dir{"kx470-view-stats"};
};

// The table has its own channel order: temperature is asked for first and printed last. A mean
// gets one decimal more than the stored values: the rpm sum 5980 / 4 is 1495.0, and the
// temperatures 25.10, -0.05, 25.20 and 25.35 average 18.900.
TEST_F(ViewStats, TextOfARange) {
    const CommandResult r =
        RunView("--stats --range 2:5 --channels temperature,dc1-volts,ac1-rpm " + Path("small.csv"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output,
              "Records 2 to 5 of 6, run time 3 (3 s, 0:00:03); 1 count = 1 s (the default)\n"
              "channel      records       min       max        mean\n"
              "ac1 rpm            4  1480 rpm  1510 rpm  1495.0 rpm\n"
              "dc1 volts          4   11.90 V   12.50 V    12.200 V\n"
              "temperature        4  -0.05 \u00b0C  25.35 \u00b0C   18.900 \u00b0C\n");
}

// Amps, rpm and temperature change in this file too, yet are not among the default channels. Means
// are rounded at the third decimal: 1380.20 V / 6 is 230.0333, printed 230.033, and 73.00 V / 6 is
// 12.1666, printed 12.167.
TEST_F(ViewStats, WithoutChannelsThoseTheWindowShowsFirstOverTheWholeFile) {
    const CommandResult r = RunView("--stats " + Path("small.csv"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output,
              "Records 1 to 6 of 6, run time 5 (5 s, 0:00:05); 1 count = 1 s (the default)\n"
              "channel    records       min       max       mean\n"
              "ac1 volts        6  229.90 V  230.20 V  230.033 V\n"
              "dc1 volts        6   11.90 V   12.50 V   12.167 V\n");
}

TEST_F(ViewStats, JsonOfARange) {
    const CommandResult r = RunView("--stats --json --range 1:3 --channels ac1-amps,temperature " + Path("small.csv"));
    ASSERT_EQ(r.exitCode, 0);
    // Stops here on empty output, since back() on an empty string is undefined.
    ASSERT_FALSE(r.output.empty());
    EXPECT_EQ(r.output.back(), '\n');
    JsonValue doc;
    ASSERT_NO_THROW(doc = ParseJson(r.output)) << r.output;
    // The whole list is compared in order, so a key that is added, dropped or moved fails the
    // test.
    EXPECT_EQ(doc.Keys(), (std::vector<std::string>{"first", "last", "records", "duration_s", "time_breaks",
                                                    "time_base_s", "first_time", "last_time", "channels"}));
    // Numbers are compared as the text in the JSON, which pins their decimals too; as doubles,
    // -0.030 and -0.03 would be the same. Here the run times 10 and 12 are 2 counts apart at 1 s
    // each.
    EXPECT_EQ(doc.At("duration_s").numberText, "2");
    EXPECT_EQ(doc.At("time_breaks").numberText, "0");
    EXPECT_EQ(doc.At("time_base_s").numberText, "1");
    EXPECT_EQ(doc.At("first").numberText, "1");
    EXPECT_EQ(doc.At("last").numberText, "3");
    EXPECT_EQ(doc.At("records").numberText, "3");
    const auto& channels = doc.At("channels").array;
    // Must hold before the loop below indexes two channels.
    ASSERT_EQ(channels.size(), 2u);
    // Worked from the first three records: (-5 + 3 - 7) / 3 is -3 hundredths, so -0.030 A; (2500 +
    // 2510 - 5) / 3 is 1668.33, so 16.683 degrees.
    const struct {
        const char *channel, *unit, *min, *max, *mean;
    } want[] = {
        {"ac1 amps", "A", "-0.07", "0.03", "-0.030"},
        {"temperature", "\u00b0C", "-0.05", "25.10", "16.683"},
    };
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(want[i].channel);
        std::vector<std::string> keys{"channel", "unit", "input_name", "records", "min", "max", "mean"};
        if (i == 0) keys.push_back("charge_ah");  // amps have a charge
        EXPECT_EQ(channels[i].Keys(), keys);
        EXPECT_EQ(channels[i].At("channel").string, want[i].channel);
        EXPECT_EQ(channels[i].At("unit").string, want[i].unit);
        EXPECT_EQ(channels[i].At("records").numberText, "3");
        EXPECT_EQ(channels[i].At("min").numberText, want[i].min);
        EXPECT_EQ(channels[i].At("max").numberText, want[i].max);
        EXPECT_EQ(channels[i].At("mean").numberText, want[i].mean);
    }
}

// Power from volts and amps, the charge and energy of a range by the trapezoid rule in a time
// base of 2.5 s, the clock across the night Berlin's clocks go forward (01:59:59 plus 5 s is
// 03:00:04 summer time): each number worked out by hand.
TEST_F(ViewStats, PowerChargeAndEnergyInATimeBaseWithAClock) {
    const std::string options =
        "--range 1:3 --channels ac1-amps,ac1-power --time-base 2.5 --clock "
        "1=2026-03-29T01:59:59+01:00 " +
        Path("small.csv");
    // Not RunView, because the expected offsets need TZ set for the program. Both streams are
    // captured together, so a stray warning on standard error also breaks the exact comparisons.
    // The mode comes before the options and brings its own trailing space.
    const auto run = [&](const std::string& mode) {
        return RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY TZ=Europe/Berlin " + std::string(KX470_VIEW_PATH) +
                          " --stats " + mode + options + " 2>&1");
    };
    const CommandResult text = run("");
    EXPECT_EQ(text.exitCode, 0);
    // The charge is ((-0.05 + 0.03) + (0.03 - 0.07)) / 2 x 2.5 s = -0.075 As, about -0.00002 Ah.
    // At three decimals that is zero, printed without a minus, while the energy of -0.0048 VAh
    // still rounds to -0.005.
    EXPECT_EQ(text.output,
              "Records 1 to 3 of 6, run time 2 (5 s, 0:00:05); 1 count = 2.5 s (--time-base)\n"
              "First record 2026-03-29 01:59:59 +01:00 (set by hand); last record 2026-03-29 03:00:04 +02:00 (set "
              "by hand)\n"
              "channel    records        min      max       mean       Ah/Wh\n"
              "ac1 amps         3    -0.07 A   0.03 A   -0.030 A    0.000 Ah\n"
              "ac1 power        3  -16.09 VA  6.90 VA  -6.897 VA  -0.005 VAh\n");
    // ac1 power: 230.00 V x -0.05 A = -11.5 VA, 6.903 VA, -16.093 VA; its energy
    // ((-11.5 + 6.903) + (6.903 - 16.093)) / 2 x 2.5 s = -17.23375 VAs.
    const CommandResult json = run("--json ");
    ASSERT_EQ(json.exitCode, 0) << json.output;
    // Power has four decimals here because the product of two values in hundredths is exact in
    // ten-thousandths: 229.90 V x -0.07 A = -16.0930 VA. The table above rounds the same value to
    // -16.09. Without a profile input_name is null, not absent.
    EXPECT_EQ(json.output,
              R"({"first":1,"last":3,"records":3,"duration_s":5,"time_breaks":0,"time_base_s":2.5,)"
              R"("first_time":"2026-03-29T01:59:59+01:00","last_time":"2026-03-29T03:00:04+02:00","channels":[)"
              R"({"channel":"ac1 amps","unit":"A","input_name":null,"records":3,"min":-0.07,"max":0.03,"mean":-0.030,)"
              R"("charge_ah":-0.0000208333333333},{"channel":"ac1 power","unit":"VA","input_name":null,"records":3,)"
              R"("min":-16.0930,"max":6.9030,"mean":-6.8967,"energy_vah":-0.00478715277778}]})"
              "\n");
    JsonValue doc;
    ASSERT_NO_THROW(doc = ParseJson(json.output));
    // The twelfth significant digit of this value is worth 1e-14, so correct rounding is off by at
    // most half the tolerance.
    EXPECT_NEAR(std::stod(doc.At("channels").array[1].At("energy_vah").numberText), -17.23375 / 3600, 1e-14)
        << "twelve digits: good to 1e-9 relative";
}

// A profile names the inputs beside their channels and sets the time base, which --time-base
// overrides; one that is refused says why (a syntax error with its line and column, an error of
// meaning with the key's path) and exits with 1; a clock on a record the file does not have, 2.
TEST_F(ViewStats, AProfileNamesTheInputsAndABadOneIsRefused) {
    // The stream is a temporary that is destroyed at the end of the statement, which closes the
    // file before the program is started to read it.
    std::ofstream(Path("site.json")) << R"({"time_base_s": 0.5, "names": {"ac1": "Generator"}})";
    const CommandResult named =
        RunView("--stats --profile " + Path("site.json") + " --channels ac1-volts --range 1:3 " + Path("small.csv"));
    EXPECT_EQ(named.exitCode, 0);
    EXPECT_EQ(named.output,
              "Records 1 to 3 of 6, run time 2 (1 s, 0:00:01); 1 count = 0.5 s (the profile)\n"
              "channel                records       min       max       mean\n"
              "ac1 volts (Generator)        3  229.90 V  230.10 V  230.000 V\n");
    // Six records span 5 counts, so 3 s per count gives 15 s; the profile's 0.5 s would give 2.5.
    // The input's name must still come from the profile: the option replaces the time base alone.
    const CommandResult overridden = RunView("--stats --json --profile " + Path("site.json") +
                                             " --time-base 3 --channels ac1-volts " + Path("small.csv"));
    EXPECT_NE(overridden.output.find(R"("duration_s":15,"time_breaks":0,"time_base_s":3,)"), std::string::npos)
        << overridden.output;
    EXPECT_NE(overridden.output.find(R"("input_name":"Generator")"), std::string::npos) << overridden.output;

    std::ofstream(Path("meaning.json")) << R"({"names": {"dc3": 5}})";
    // The comma after "Generator" is in column 31 of the third line, and the brace that may not
    // follow it is in column 32, the place the message must name.
    std::ofstream(Path("syntax.json")) << "{\n  \"time_base_s\": 2,\n  \"names\": {\"ac1\": \"Generator\",}\n}";
    std::ofstream(Path("typo.json")) << R"({"time_base_s": 2, "nmes": {}})";
    // Each message is the start of what is expected on standard error. For missing.json it ends
    // with the path, leaving the reason after it open.
    const struct {
        std::string arguments;
        int exitCode;
        std::string message;
    } refused[] = {
        {"--profile " + Path("meaning.json"), 1, "kx470-view: " + Path("meaning.json") + ": names.dc3: must be text"},
        {"--profile " + Path("syntax.json"), 1,
         "kx470-view: " + Path("syntax.json") + ", line 3, column 32: syntax error"},
        {"--profile " + Path("typo.json"), 1, "kx470-view: " + Path("typo.json") + ": nmes: not a key of a profile"},
        {"--profile " + Path("missing.json"), 1, "kx470-view: " + Path("missing.json")},
        {"--clock 9=2026-03-29T01:59:59+01:00", 2, "kx470-view: record 9 is beyond the last record"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.arguments);
        const CommandResult r = RunView("--stats " + c.arguments + " " + Path("small.csv"), false);
        EXPECT_EQ(r.exitCode, c.exitCode);
        // substr stops at the end of a shorter output, so a message that is cut short compares
        // unequal and does not throw.
        EXPECT_EQ(r.output.substr(0, c.message.size()), c.message) << r.output;
    }
}

// --x clock: the run-time axis as local times, a record every 30 s from 01:00 on the night
// Berlin's clocks go forward: the tick after 01:30 is 03:00, said with its new offset; an hour
// that did not happen has no tick.
TEST_F(ViewStats, TheClockAxisLabelsLocalTimesAcrossADaylightSavingChange) {
    {
        // The braces around this block close the stream, and so flush the file, before the first
        // picture is made from it.
        std::ofstream out(Path("steady.csv"), std::ios::binary);
        out << kCsvHeaderText.data();
        std::array<std::int16_t, kChannelCount> stored{};
        for (int i = 0; i < 200; ++i) {
            stored[kDc1Volts] = static_cast<std::int16_t>(1200 + i % 7);
            // Record 200 is at 199 x 30 = 5970 s, which is 1:39:30 after the first. The clock
            // given for the last record further down relies on this.
            out << CsvLine(30 * i, stored);
        }
    }
    // Renders steady.csv as SVG and returns the contents of its text elements in file order. The
    // time zone is set here as well, since the labels are local times.
    const auto labels = [&](const std::string& options) {
        const CommandResult r =
            RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY TZ=Europe/Berlin " + std::string(KX470_VIEW_PATH) +
                       " --render " + Path("clock.svg") + " --size 1200x400 --channels dc1-volts " + options + " " +
                       Path("steady.csv") + " 2>&1");
        EXPECT_EQ(r.exitCode, 0) << r.output;
        std::ifstream in(Path("clock.svg"));
        // The extra parentheses around the first iterator keep this from being parsed as the
        // declaration of a function.
        const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> texts;
        const std::regex text(">([^<>]+)</text>");
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator(); ++it)
            texts.push_back((*it)[1]);
        return texts;
    };
    const std::vector<std::string> texts = labels("--x clock --clock 1=2026-03-29T01:00:00+01:00");
    const auto at = std::find(texts.begin(), texts.end(), "03-29 01:00");
    ASSERT_NE(at, texts.end()) << "no first tick with its date";
    // Compares from the first tick to the last text of the picture, so the axis title must be the
    // final text and no further tick may slip in. Texts before the first tick are not checked
    // here, but the two comparisons below cover them by comparing whole lists.
    EXPECT_EQ(std::vector<std::string>(at, texts.end()),
              (std::vector<std::string>{"03-29 01:00", "01:30", "03:00 +02:00", "03:30",
                                        "Clock, local time +01:00 to +02:00 from 2026-03-29 (set by hand)"}));
    // The same instants given in UTC, and the clock from the last record back.
    EXPECT_EQ(labels("--x clock --clock 1=2026-03-29T00:00:00Z"), texts);
    // 00:00:00Z plus the 5970 s to record 200 is 01:39:30Z, so this clock puts record 1 at the
    // same instant as the two before.
    EXPECT_EQ(labels("--x clock --clock 200=2026-03-29T01:39:30Z"), texts);
    // Without a clock the axis cannot show one.
    const CommandResult none = RunView("--render " + Path("none.svg") + " --x clock " + Path("steady.csv"), false);
    EXPECT_EQ(none.exitCode, 1);
    // 36 is the length of the expected text; change both together.
    EXPECT_EQ(none.output.substr(0, 36), "kx470-view: --x clock needs the file");
}

// A header with no records is a valid file: exit code 0, a row for the channel asked for, dashes
// in the table and null in the JSON. The record count and duration are 0 and not null.
TEST_F(ViewStats, AFileWithoutRecords) {
    std::ofstream(Path("empty.csv"), std::ios::binary) << kCsvHeaderText.data();
    const CommandResult text = RunView("--stats --channels battery " + Path("empty.csv"));
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.output,
              "No records\n"
              "channel  records  min  max  mean\n"
              "battery        0    -    -     -\n");
    const CommandResult json = RunView("--stats --json --channels battery " + Path("empty.csv"));
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_EQ(json.output,
              "{\"first\":null,\"last\":null,\"records\":0,\"duration_s\":0,\"time_breaks\":0,\"time_base_s\":1,"
              "\"first_time\":null,\"last_time\":null,\"channels\":[{\"channel\":\"battery\",\"unit\":\"V\","
              "\"input_name\":null,\"records\":0,\"min\":null,\"max\":null,\"mean\":null}]}\n");
}

TEST_F(ViewStats, ExitCodesAndMessages) {
    // The record has three fields under a header of two columns, and its last field is no number.
    std::ofstream(Path("bad.csv"), std::ios::binary) << "runtime,temperature\r\n1,2,three\r\n";
    // In this table, 1 stands for a command line that is wrong in itself, and 2 for one that is
    // well formed but whose file or records cannot be used. So 5:4 gives 1 whatever the file
    // holds, while 2:7 gives 2 because this file has six records. A range of one record, 6:6, is
    // accepted.
    const struct {
        std::string arguments;
        int exitCode;
        std::string message;  // the first line on stderr
    } cases[] = {
        {"--stats --range 6:6 " + Path("small.csv"), 0, ""},
        {"--stats --range 0:3 " + Path("small.csv"), 1, "kx470-view: --range wants FROM:TO"},
        {"--stats --range 3 " + Path("small.csv"), 1, "kx470-view: --range wants FROM:TO"},
        {"--stats --range 5:4 " + Path("small.csv"), 1, "kx470-view: --range wants FROM:TO"},
        {"--render " + Path("x.png") + " --range 1-5 " + Path("small.csv"), 1, "kx470-view: --range wants FROM:TO"},
        {"--range 1:5 " + Path("small.csv"), 1,
         "kx470-view: --range goes with --render, --stats, --report or --export-records"},
        {"--stats " + Path("missing.csv"), 2, "kx470-view: "},
        {"--stats " + Path("bad.csv"), 2, "kx470-view: "},
        {"--stats --range 2:7 " + Path("small.csv"), 2,
         "kx470-view: records 2 to 7 are not all in " + Path("small.csv") + ", which holds 6 records"},
        {"--render " + Path("x.png") + " --range 7:7 " + Path("small.csv"), 2,
         "kx470-view: records 7 to 7 are not all in " + Path("small.csv") + ", which holds 6 records"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CommandResult r = RunView(c.arguments, false);
        EXPECT_EQ(r.exitCode, c.exitCode);
        // Takes the first line of standard error, or all of it if there is no newline, and
        // compares its start with the message.
        EXPECT_EQ(r.output.substr(0, r.output.find('\n')).substr(0, c.message.size()), c.message);
        // An empty message means that standard error must be silent; the prefix check above would
        // accept anything for it.
        EXPECT_EQ(r.output.empty(), c.message.empty()) << r.output;
        // The usage text must come with exit code 1 and must stay away with the others, where it
        // would not help.
        EXPECT_EQ(r.output.find("Usage: kx470-view") != std::string::npos, c.exitCode == 1) << r.output;
    }
    // Both --render cases above name this file; a refused range must not leave a picture behind.
    EXPECT_FALSE(fs::exists(Path("x.png")));

    // Statistics that cannot be written: a full disk.
    const CommandResult full =
        RunCommand(std::string(KX470_VIEW_PATH) + " --stats " + Path("small.csv") + " 2>&1 >/dev/full");
    // On Linux every write to /dev/full fails for want of space. Output is buffered, so such an
    // error may show only when it is flushed, and the exit code must still report it. RunView is
    // of no use here because it sends standard output to /dev/null.
    EXPECT_EQ(full.exitCode, 2);
    EXPECT_EQ(full.output, "kx470-view: cannot write the statistics: No space left on device\n");
}

// A range counts from 1 and includes its last record; a span counts from 0 and ends one past it.
// So 2:5 becomes {1, 5}: the start drops by one and the end keeps its number. No range means the
// whole file, even an empty one, whereas 1:1 in an empty file is refused.
TEST(ViewRecordsOf, ARangeIsTheRecordsFromOneToTheEnd) {
    const struct {
        std::optional<view::RecordRange> range;
        std::size_t count;
        std::optional<view::RecordSpan> span;  // unset: refused
    } cases[] = {
        {std::nullopt, 0, view::RecordSpan{0, 0}},
        {std::nullopt, 6, view::RecordSpan{0, 6}},
        {view::RecordRange{1, 6}, 6, view::RecordSpan{0, 6}},
        {view::RecordRange{2, 5}, 6, view::RecordSpan{1, 5}},
        {view::RecordRange{6, 6}, 6, view::RecordSpan{5, 6}},
        {view::RecordRange{6, 7}, 6, std::nullopt},
        {view::RecordRange{1, 1}, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto span = view::RecordsOf(c.range, c.count, "f.csv");
        if (c.span) {
            // GoogleTest evaluates the streamed part only when the check fails, so std::get reads
            // the message just when the variant is not a span.
            ASSERT_TRUE(std::holds_alternative<view::RecordSpan>(span)) << std::get<std::string>(span);
            EXPECT_EQ(std::get<view::RecordSpan>(span), *c.span);
        } else {
            EXPECT_TRUE(std::holds_alternative<std::string>(span));
        }
    }
}

// The picture of records 101 to 300 is that of a file holding just those records: not the
// whole file's, nor one record to either side. Above the x axis's labels, that is: those number
// the records as the file does (below).
TEST(ViewRange, APictureOfARangeIsThatOfItsRecordsAlone) {
    ScratchDir dir("kx470-view-range");
    const auto path = [&](const char* name) { return (dir.path() / name).string(); };
    // Varied data is needed here: if neighbouring records looked alike, the pictures shifted by
    // one record could not differ.
    const auto records = VariedRecords(700);
    WriteCsvFile(path("log.csv"), records);
    // Iterators count from 0 and exclude the end, so +100 to +300 are records 101 to 300.
    // early.csv below holds 100 to 299.
    WriteCsvFile(path("part.csv"), std::vector<LogRecord>(records.begin() + 100, records.begin() + 300));
    WriteCsvFile(path("early.csv"), std::vector<LogRecord>(records.begin() + 99, records.begin() + 299));
    const auto picture = [&](const std::string& arguments, const char* name) {
        const CommandResult r = RunView("--render " + path(name) + " --size 640x360 " + arguments, false);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        // Keeps the upper 300 of 360 pixel rows, cutting off the x axis's labels, which differ
        // between the range and the file of its records.
        return QImage(QString::fromStdString(path(name))).copy(0, 0, 640, 300);
    };
    const QImage range = picture("--range 101:300 " + path("log.csv"), "range.png");
    // A picture that cannot be loaded is a null image, and two null images compare equal. This
    // size check keeps the comparison below from passing on nothing.
    ASSERT_EQ(range.size(), QSize(640, 300));
    EXPECT_EQ(range, picture(path("part.csv"), "part.png"));
    EXPECT_NE(range, picture(path("log.csv"), "full.png"));
    EXPECT_NE(range, picture(path("early.csv"), "early.png"));
    EXPECT_NE(range, picture("--range 102:301 " + path("log.csv"), "late.png"));
}

// The record axis of --range FROM:TO runs from FROM to TO, as the readout numbers records: the
// labels of an SVG picture, its text.
TEST(ViewRange, TheRecordAxisOfARangeRunsFromFromToTo) {
    ScratchDir dir("kx470-view-axis");
    const auto path = [&](const char* name) { return (dir.path() / name).string(); };
    WriteCsvFile(path("log.csv"), VariedRecords(700));
    // Returns the whole numbers in the lowest row of labels. Texts are grouped by their y, which
    // grows downwards in SVG, so the last key of the sorted map is the row under the pane.
    const auto labels = [&](const std::string& range) {
        const CommandResult r = RunView(
            "--render " + path("axis.svg") + " --size 900x300 --channels dc1-volts " + range + " " + path("log.csv"),
            false);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        std::ifstream in(path("axis.svg"));
        std::stringstream svg;
        svg << in.rdbuf();
        // The x axis's labels are the whole numbers on the row below the pane.
        std::map<double, std::vector<int>> rows;
        // The \b keeps the pattern from taking the end of another attribute, such as dy= or
        // font-family=, for y=. Labels with a decimal point do not match.
        static const std::regex text(R"re(<text[^>]*\by="([0-9.]+)"[^>]*>\s*(-?[0-9]+)\s*</text>)re");
        // A named copy, because the regex iterators point into the string and str() returns a
        // temporary.
        const std::string s = svg.str();
        for (std::sregex_iterator it(s.begin(), s.end(), text), end; it != end; ++it)
            rows[std::stod((*it)[1])].push_back(std::stoi((*it)[2]));
        return rows.empty() ? std::vector<int>() : rows.rbegin()->second;
    };
    for (const auto& [range, from, to] :
         {std::tuple<std::string, int, int>{"--range 300:700", 300, 700}, {"--range 1:50", 1, 50}, {"", 1, 700}}) {
        SCOPED_TRACE(range);
        const std::vector<int> shown = labels(range);
        // Has to come first: on an empty list min_element returns the end, which may not be
        // dereferenced.
        ASSERT_GE(shown.size(), 3u);
        EXPECT_GE(*std::min_element(shown.begin(), shown.end()), from);
        EXPECT_LE(*std::max_element(shown.begin(), shown.end()), to);
        // Also requires a label in the first third, which a mere bounds check would not: for
        // 300:700 the smallest must be below 300 + 400 / 3 = 433, for 1:50 below 17.
        EXPECT_LT(*std::min_element(shown.begin(), shown.end()), from + (to - from) / 3) << "labels from the start";
    }
}

// The cells of a text table whose columns are at least two spaces apart.
QStringList Cells(const QString& line) { return line.trimmed().split(QRegularExpression(QStringLiteral(" {2,}"))); }

// --stats prints what the window's values table shows for the same records and channels.
TEST(ViewStatsAndWindow, TheSameTextsAsTheValuesTable) {
    ScratchDir dir("kx470-view-table");
    const std::string log = (dir.path() / "log.csv").string();
    WriteCsvFile(log, VariedRecords(700));
    auto loaded = view::LoadColumns(log);
    ASSERT_TRUE(std::holds_alternative<LogColumns>(loaded));

    viewer::ViewerWindow window;
    window.resize(1200, 800);
    // The columns are moved into the window, so they are read back through window.Columns() from
    // here on and not through loaded.
    window.ShowColumns(std::move(std::get<LogColumns>(loaded)), QStringLiteral("log.csv"));
    // Turns on every channel, as the program is asked for all of them below.
    window.SetShown(render::ChannelSet().set());
    // The view is copied, changed and set again, which leaves its other settings as the window
    // chose them. Its x runs from 0 with an open end: 100 to 300 are the records that --range
    // calls 101:300.
    render::PlotView v = window.Plot()->View();
    v.axis = plot::XAxis::Record;
    v.x0 = 100;
    v.x1 = 300;
    window.Plot()->SetView(v);
    // Confirms that the window kept this view; had it adjusted the limits, the texts below would
    // be compared for different records.
    ASSERT_EQ(viewer::RecordsInView(*window.Columns(), window.Plot()->View()),
              (std::pair<std::size_t, std::size_t>{100, 300}));

    std::string all;  // the file's columns by number, the power channels by name
    // Column 1 of the file is the run time, so channel c is column c + 2. Channels from
    // kChannelCount on have no column and go by their option name.
    for (std::size_t c = 0; c < measure::kAllChannelCount; ++c)
        all += (c == 0 ? "" : ",") + (c < kChannelCount ? std::to_string(c + 2) : measure::OptionName(c));
    const CommandResult r = RunView("--stats --range 101:300 --channels " + all + " " + log);
    ASSERT_EQ(r.exitCode, 0);
    QStringList lines = QString::fromStdString(r.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Two lines, the summary and the column titles, precede one line per channel. Checking the
    // count here makes lines[row + 2] valid in the loop.
    ASSERT_EQ(lines.size(), 2 + static_cast<qsizetype>(measure::kAllChannelCount)) << r.output;
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Records 101 to 300 of 700, run time "))) << lines[0].toStdString();

    const QTableWidget* table = window.findChild<QTableWidget*>(QStringLiteral("values"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), static_cast<int>(measure::kAllChannelCount));
    const auto cell = [&](int row, viewer::ValueColumn column) {
        return table->item(row, viewer::ValuesTable::ColumnOf(column))->text();
    };
    for (int row = 0; row < table->rowCount(); ++row) {
        // Rows are paired by position, so the name check below also verifies that both tables list
        // the channels in the same order. Splitting at two or more spaces keeps "ac1 volts" and
        // "230.00 V" whole.
        const QStringList cells = Cells(lines[row + 2]);
        const QString name = table->verticalHeaderItem(row)->text();
        SCOPED_TRACE(name.toStdString());
        // A channel without a charge or energy has an empty cell in the window, while its printed
        // line simply ends after the mean. That makes five cells instead of six.
        const bool integral = !cell(row, viewer::ValueColumn::IntegralInView).isEmpty();
        ASSERT_EQ(cells.size(), integral ? 6 : 5) << lines[row + 2].toStdString();
        EXPECT_EQ(cells[0], name);
        // Both ends count: 300 - 101 + 1 = 200.
        EXPECT_EQ(cells[1], QStringLiteral("200"));
        EXPECT_EQ(cells[2], cell(row, viewer::ValueColumn::MinInView));
        EXPECT_EQ(cells[3], cell(row, viewer::ValueColumn::MaxInView));
        EXPECT_EQ(cells[4], cell(row, viewer::ValueColumn::MeanInView));
        if (integral) {
            EXPECT_EQ(cells[5], cell(row, viewer::ValueColumn::IntegralInView));
        }
    }
}

}  // namespace
}  // namespace kx470::test
