// SPDX-License-Identifier: GPL-3.0-or-later
// kx470-cli summary on a folder of small files typed out: a watch download, the same logger
// downloaded again without a reset, a file without watch's name, a file without records and a
// broken file, beside what is no log file of the set; every column as the table, CSV and JSON
// give it, and --profile's time base and verdicts.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/CliApp.h"
#include "cli/WatchDownload.h"
#include "logfile/ColumnRecords.h"
#include "measure/DownloadOrigin.h"
#include "tests/measure/TypedColumns.h"
#include "tests/support/ScratchDir.h"

namespace kx470::cli {
namespace {

namespace fs = std::filesystem;

// Channel indices for TypedColumns: from 8 on, volts and amps alternate, so each dc input takes
// two neighbouring indices.
constexpr std::size_t kDc1Volts = 8, kDc1Amps = 9, kDc2Volts = 10, kDc2Amps = 11, kDc3Volts = 12, kDc3Amps = 13;

// Three records an hour apart at half-hour steps: dc1 12.00 V at 1.00 A and dc2 24.00 V at
// 0.50 A, 12 W each, so 12 Wh each over the hour.
LogColumns FirstDownload() {
    // Values are in hundredths, so 1250 is 12.50 V and 2250 is 22.50 °C. The lowest battery and
    // the highest temperature are both in the middle record, so that taking the first or the last
    // one gives a wrong column.
    return test::TypedColumns({0, 1800, 3600}, {{kBatteryChannel, {1250, 1240, 1245}},
                                                {kTemperatureChannel, {2100, 2250, 2200}},
                                                {kDc1Volts, {1200, 1200, 1200}},
                                                {kDc1Amps, {100, 100, 100}},
                                                {kDc2Volts, {2400, 2400, 2400}},
                                                {kDc2Amps, {50, 50, 50}}});
}

// The same logger an hour later, not reset: the three records and two more, 24 Wh each.
LogColumns SecondDownload() {
    // The first three records have to stay equal to FirstDownload's, value for value, as this is
    // what makes the summary report a repeat. The two added ones move the battery minimum to 12.30
    // V and the temperature maximum to 23.50 °C.
    return test::TypedColumns({0, 1800, 3600, 5400, 7200}, {{kBatteryChannel, {1250, 1240, 1245, 1230, 1235}},
                                                            {kTemperatureChannel, {2100, 2250, 2200, 2300, 2350}},
                                                            {kDc1Volts, {1200, 1200, 1200, 1200, 1200}},
                                                            {kDc1Amps, {100, 100, 100, 100, 100}},
                                                            {kDc2Volts, {2400, 2400, 2400, 2400, 2400}},
                                                            {kDc2Amps, {50, 50, 50, 50, 50}}});
}

// A run whose logger was reset after its first record (100, then 50): a break, then 900 s of
// dc3 at 10.00 V and 2.00 A, 20 W, 5 Wh; below freezing.
LogColumns BenchRun() {
    // The step from 100 back to 50 adds no time, so only 50 to 950 counts: 900 s at 20 W is 5 Wh.
    // With all temperatures negative the maximum is -4.50 °C, which a search starting from zero
    // would miss.
    return test::TypedColumns({100, 50, 950}, {{kBatteryChannel, {1190, 1195, 1199}},
                                               {kTemperatureChannel, {-500, -450, -475}},
                                               {kDc3Volts, {1000, 1000, 1000}},
                                               {kDc3Amps, {200, 200, 200}}});
}

// The tests run inside a scratch folder, so the command is given relative paths and the expected
// text can be typed without the folder's changing name. SetUp lays out the files and enters the
// folder, Run captures both streams, and TearDown goes back.
class Summary : public ::testing::Test {
public:
    void SetUp() override {
        // Everything below uses relative paths, so if the change of folder fails the assertion
        // ends SetUp before files are written into the folder the test was started from.
        ASSERT_EQ(::chdir(scratch.path().c_str()), 0);
        fs::create_directory("logs");
        // The name carries the port, an underscore and the local plug-in time. The "-2" of the
        // next file marks a second name for the same second, so both rows show the same port and
        // time.
        WriteCsvRange("logs/1-4.2_2026-12-15T14-03-27.csv", FirstDownload(), 0, 3);
        WriteCsvRange("logs/1-4.2_2026-12-15T14-03-27-2.csv", SecondDownload(), 0, 5);
        WriteCsvRange("logs/bench-run.csv", BenchRun(), 0, 3);
        // A valid file with a header and no records, to be told apart from the broken one: it is
        // read without an error and has 0 records.
        WriteCsvRange("logs/empty.csv", LogColumns{}, 0, 0);
        Write("logs/broken.csv", std::string(kCsvHeaderText.data()) + "1,2,3\r\n");
        // None of these is a file of the set.
        Write("logs/1-4.2_2026-12-15T14-03-27.csv.kx470.json", "{}");
        Write("logs/bench-run.csv.kx470.json.bad", "{");
        Write("logs/.empty.csv.a1b2c3d4.part", "partial");
        Write("logs/notes.txt", "notes");
        // A subfolder's files are not part of the set, and neither is a link found while listing
        // the folder, though its target is a good log. The link's target is relative to logs,
        // where the link is.
        fs::create_directory("logs/old");
        WriteCsvRange("logs/old/1-4.3_2026-12-01T09-00-00.csv", FirstDownload(), 0, 3);
        fs::create_symlink("old/1-4.3_2026-12-01T09-00-00.csv", "logs/link.csv");
    }
    // The working folder has to be left before scratch is destroyed, and later tests in this
    // process expect the old one.
    void TearDown() override { ASSERT_EQ(::chdir(previous.c_str()), 0); }

    static void Write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    int Run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        // The summary only reads files, so the context has no bus and no pause function, and no
        // signal is ever pending.
        CliContext context{out, err, {}, {}, false, 1, [] { return 0; }};
        return RunCli(args, context);
    }

    // This is read when the fixture is constructed, before SetUp changes the folder.
    const fs::path previous = fs::current_path();
    test::ScratchDir scratch{"kx470-summary"};
    std::ostringstream out, err;
};

TEST_F(Summary, TableHasEveryColumnOfEveryFile) {
    // One unreadable file decides the exit code, yet the other four still get their full rows.
    EXPECT_EQ(Run({"summary", "logs"}), kExitOutputUnavailable) << err.str();
    // Rows are in order of name, and "-" sorts before ".", which puts the "-2" file above the one
    // it repeats. A dash stands for a value that is not known: the broken file has dashes
    // throughout, while the empty one has a duration and energies of zero and dashes only where
    // there is nothing to take a minimum or maximum of.
    EXPECT_EQ(
        out.str(),
        "file                                  port   plugged in           records  run time  duration  battery min  "
        "temperature max  dc1 Wh  dc2 Wh  dc3 Wh  dc4 Wh  dc5 Wh  dc6 Wh  dc7 Wh  dc8 Wh  dc9 Wh  dc10 Wh  note\n"
        "logs/1-4.2_2026-12-15T14-03-27-2.csv  1-4.2  2026-12-15 14:03:27        5   0..7200   2:00:00      12.30 V    "
        "     23.50 \u00b0C  24.000  24.000   0.000   0.000   0.000   0.000   0.000   0.000   0.000    0.000  repeats "
        "logs/1-4.2_2026-12-15T14-03-27.csv\n"
        "logs/1-4.2_2026-12-15T14-03-27.csv    1-4.2  2026-12-15 14:03:27        3   0..3600   1:00:00      12.40 V    "
        "     22.50 \u00b0C  12.000  12.000   0.000   0.000   0.000   0.000   0.000   0.000   0.000    0.000\n"
        "logs/bench-run.csv                    -      -                          3  100..950   0:15:00      11.90 V    "
        "     -4.50 \u00b0C   0.000   0.000   5.000   0.000   0.000   0.000   0.000   0.000   0.000    0.000\n"
        "logs/broken.csv                       -      -                          -         -         -            -    "
        "            -       -       -       -       -       -       -       -       -       -        -  "
        "logs/broken.csv, line 2: 3 fields found, 29 expected\n"
        "logs/empty.csv                        -      -                          0         -   0:00:00            -    "
        "            -   0.000   0.000   0.000   0.000   0.000   0.000   0.000   0.000   0.000    0.000\n"
        "time base: 1 count = 1 s\n");
    // Standard error gets only the count; the reason is in the file's own row. The 5 are the files
    // of the set, without the side files, the subfolder and the link.
    EXPECT_EQ(err.str(), "kx470-cli: 1 of 5 files could not be read (see its row)\n");
}

TEST_F(Summary, CsvAndJsonHaveTheSameRowsForScripts) {
    EXPECT_EQ(Run({"summary", "--csv", "logs"}), kExitOutputUnavailable) << err.str();
    // Unknown values are empty fields here, and time_breaks, which the table does not show, is 1
    // for the bench run. The last field of the broken file's row is quoted because the message
    // contains a comma.
    EXPECT_EQ(out.str(),
              "file,port,plugged_in,records,first_runtime,last_runtime,duration_s,time_breaks,time_base_s,battery_min,"
              "temperature_max,dc1_wh,dc2_wh,dc3_wh,dc4_wh,dc5_wh,dc6_wh,dc7_wh,dc8_wh,dc9_wh,dc10_wh,repeats,error\n"
              "logs/1-4.2_2026-12-15T14-03-27-2.csv,1-4.2,2026-12-15 "
              "14:03:27,5,0,7200,7200,0,1,12.30,23.50,24,24,0,0,0,0,0,0,0,0,logs/1-4.2_2026-12-15T14-03-27.csv,\n"
              "logs/1-4.2_2026-12-15T14-03-27.csv,1-4.2,2026-12-15 "
              "14:03:27,3,0,3600,3600,0,1,12.40,22.50,12,12,0,0,0,0,0,0,0,0,,\n"
              "logs/bench-run.csv,,,3,100,950,900,1,1,11.90,-4.50,0,0,5,0,0,0,0,0,0,0,,\n"
              "logs/broken.csv,,,,,,,,1,,,,,,,,,,,,,,\"logs/broken.csv, line 2: 3 fields found, 29 expected\"\n"
              "logs/empty.csv,,,0,,,0,0,1,,,0,0,0,0,0,0,0,0,0,0,,\n");
    EXPECT_EQ(Run({"summary", "--json", "logs"}), kExitOutputUnavailable) << err.str();
    // Unknown values are null, so a script can tell them from 0: energy_wh is null as a whole for
    // the broken file and an object of zeros for the empty one. Battery and temperature keep their
    // two decimals.
    EXPECT_EQ(
        out.str(),
        "[\n"
        "  {\"file\": \"logs/1-4.2_2026-12-15T14-03-27-2.csv\", \"port\": \"1-4.2\", \"plugged_in\": \"2026-12-15 "
        "14:03:27\", \"records\": 5, \"first_runtime\": 0, \"last_runtime\": 7200, \"duration_s\": 7200, "
        "\"time_breaks\": 0, \"time_base_s\": 1, \"battery_min\": 12.30, \"temperature_max\": 23.50, \"energy_wh\": "
        "{\"dc1\": 24, \"dc2\": 24, \"dc3\": 0, \"dc4\": 0, \"dc5\": 0, \"dc6\": 0, \"dc7\": 0, \"dc8\": 0, \"dc9\": "
        "0, \"dc10\": 0}, \"repeats\": \"logs/1-4.2_2026-12-15T14-03-27.csv\", \"error\": null},\n"
        "  {\"file\": \"logs/1-4.2_2026-12-15T14-03-27.csv\", \"port\": \"1-4.2\", \"plugged_in\": \"2026-12-15 "
        "14:03:27\", \"records\": 3, \"first_runtime\": 0, \"last_runtime\": 3600, \"duration_s\": 3600, "
        "\"time_breaks\": 0, \"time_base_s\": 1, \"battery_min\": 12.40, \"temperature_max\": 22.50, \"energy_wh\": "
        "{\"dc1\": 12, \"dc2\": 12, \"dc3\": 0, \"dc4\": 0, \"dc5\": 0, \"dc6\": 0, \"dc7\": 0, \"dc8\": 0, \"dc9\": "
        "0, \"dc10\": 0}, \"repeats\": null, \"error\": null},\n"
        "  {\"file\": \"logs/bench-run.csv\", \"port\": null, \"plugged_in\": null, \"records\": 3, \"first_runtime\": "
        "100, \"last_runtime\": 950, \"duration_s\": 900, \"time_breaks\": 1, \"time_base_s\": 1, \"battery_min\": "
        "11.90, \"temperature_max\": -4.50, \"energy_wh\": {\"dc1\": 0, \"dc2\": 0, \"dc3\": 5, \"dc4\": 0, \"dc5\": "
        "0, \"dc6\": 0, \"dc7\": 0, \"dc8\": 0, \"dc9\": 0, \"dc10\": 0}, \"repeats\": null, \"error\": null},\n"
        "  {\"file\": \"logs/broken.csv\", \"port\": null, \"plugged_in\": null, \"records\": null, \"first_runtime\": "
        "null, \"last_runtime\": null, \"duration_s\": null, \"time_breaks\": null, \"time_base_s\": 1, "
        "\"battery_min\": null, \"temperature_max\": null, \"energy_wh\": null, \"repeats\": null, \"error\": "
        "\"logs/broken.csv, line 2: 3 fields found, 29 expected\"},\n"
        "  {\"file\": \"logs/empty.csv\", \"port\": null, \"plugged_in\": null, \"records\": 0, \"first_runtime\": "
        "null, \"last_runtime\": null, \"duration_s\": 0, \"time_breaks\": 0, \"time_base_s\": 1, \"battery_min\": "
        "null, \"temperature_max\": null, \"energy_wh\": {\"dc1\": 0, \"dc2\": 0, \"dc3\": 0, \"dc4\": 0, \"dc5\": 0, "
        "\"dc6\": 0, \"dc7\": 0, \"dc8\": 0, \"dc9\": 0, \"dc10\": 0}, \"repeats\": null, \"error\": null}\n"
        "]\n");
}

TEST_F(Summary, ProfileGivesItsTimeBaseAndVerdicts) {
    // Two seconds a count double every duration and energy, while run times stay in counts. The
    // bench run's 900 counts become 1800 s, and 20 W over that half hour is 10 Wh.
    Write("limits.json", R"({"time_base_s": 2, "limits": {"dc1-volts": {"min": 11.5}}})");
    // The bench run fails its limit, but the file that could not be read wins over it in the exit
    // code.
    EXPECT_EQ(Run({"summary", "--profile", "limits.json", "logs"}), kExitOutputUnavailable) << err.str();
    // BenchRun gives dc1 no values and fails the 11.50 V minimum in all three records. They make 2
    // excursions and not 1, because the time break separates the first record from the other two.
    // A file without records passes, and a broken one has no verdict.
    EXPECT_EQ(out.str(),
              "file                                  port   plugged in           records  run time  duration  battery "
              "min  temperature max  dc1 Wh  dc2 Wh  dc3 Wh  dc4 Wh  dc5 Wh  dc6 Wh  dc7 Wh  dc8 Wh  dc9 Wh  dc10 Wh  "
              "verdict  excursions  note\n"
              "logs/1-4.2_2026-12-15T14-03-27-2.csv  1-4.2  2026-12-15 14:03:27        5   0..7200   4:00:00      "
              "12.30 V         23.50 \u00b0C  48.000  48.000   0.000   0.000   0.000   0.000   0.000   0.000   0.000   "
              " 0.000  pass              0  repeats logs/1-4.2_2026-12-15T14-03-27.csv\n"
              "logs/1-4.2_2026-12-15T14-03-27.csv    1-4.2  2026-12-15 14:03:27        3   0..3600   2:00:00      "
              "12.40 V         22.50 \u00b0C  24.000  24.000   0.000   0.000   0.000   0.000   0.000   0.000   0.000   "
              " 0.000  pass              0\n"
              "logs/bench-run.csv                    -      -                          3  100..950   0:30:00      "
              "11.90 V         -4.50 \u00b0C   0.000   0.000  10.000   0.000   0.000   0.000   0.000   0.000   0.000   "
              " 0.000  FAIL              2\n"
              "logs/broken.csv                       -      -                          -         -         -           "
              " -                -       -       -       -       -       -       -       -       -       -        -  - "
              "                -  logs/broken.csv, line 2: 3 fields found, 29 expected\n"
              "logs/empty.csv                        -      -                          0         -   0:00:00           "
              " -                -   0.000   0.000   0.000   0.000   0.000   0.000   0.000   0.000   0.000    0.000  "
              "pass              0\n"
              "time base: 1 count = 2 s\n");
    // With the broken file left out, the failed limit is what the exit code tells. The profile is
    // given in the --profile=name form here, so both ways of writing the option are covered.
    EXPECT_EQ(Run({"summary", "--json", "--profile=limits.json", "logs/bench-run.csv", "logs/empty.csv"}),
              kExitLimitsFailed)
        << err.str();
    EXPECT_EQ(out.str(),
              "[\n"
              "  {\"file\": \"logs/bench-run.csv\", \"port\": null, \"plugged_in\": null, \"records\": 3, "
              "\"first_runtime\": 100, \"last_runtime\": 950, \"duration_s\": 1800, \"time_breaks\": 1, "
              "\"time_base_s\": 2, \"battery_min\": 11.90, \"temperature_max\": -4.50, \"energy_wh\": {\"dc1\": 0, "
              "\"dc2\": 0, \"dc3\": 10, \"dc4\": 0, \"dc5\": 0, \"dc6\": 0, \"dc7\": 0, \"dc8\": 0, \"dc9\": 0, "
              "\"dc10\": 0}, \"verdict\": \"fail\", \"excursions\": 2, \"repeats\": null, \"error\": null},\n"
              "  {\"file\": \"logs/empty.csv\", \"port\": null, \"plugged_in\": null, \"records\": 0, "
              "\"first_runtime\": null, \"last_runtime\": null, \"duration_s\": 0, \"time_breaks\": 0, "
              "\"time_base_s\": 2, \"battery_min\": null, \"temperature_max\": null, \"energy_wh\": {\"dc1\": 0, "
              "\"dc2\": 0, \"dc3\": 0, \"dc4\": 0, \"dc5\": 0, \"dc6\": 0, \"dc7\": 0, \"dc8\": 0, \"dc9\": 0, "
              "\"dc10\": 0}, \"verdict\": \"pass\", \"excursions\": 0, \"repeats\": null, \"error\": null}\n"
              "]\n");

    // A profile without limits gives its time base and no verdict; a file named is read through
    // a link, and a file's settings and temporary files are left out even when named.
    Write("base.json", R"({"time_base_s": 2})");
    // The two files left out are no error, so the run succeeds with a single row.
    EXPECT_EQ(Run({"summary", "--csv", "--profile", "base.json", "logs/link.csv", "logs/bench-run.csv.kx470.json.bad",
                   "logs/.empty.csv.a1b2c3d4.part"}),
              kExitSuccess)
        << err.str();
    // Port and plug-in time are empty although the link's target has a name that gives them: they
    // come from the name on the command line. The verdict and excursions columns remain, with
    // empty fields, when the profile has no limits.
    EXPECT_EQ(
        out.str(),
        "file,port,plugged_in,records,first_runtime,last_runtime,duration_s,time_breaks,time_base_s,battery_min,"
        "temperature_max,dc1_wh,dc2_wh,dc3_wh,dc4_wh,dc5_wh,dc6_wh,dc7_wh,dc8_wh,dc9_wh,dc10_wh,verdict,excursions,"
        "repeats,error\n"
        "logs/link.csv,,,3,0,3600,7200,0,2,12.40,22.50,24,24,0,0,0,0,0,0,0,0,,,,\n");

    Write("typo.json", R"({"limits": {"dc1-volt": {"min": 11.5}}})");
    // The misspelt channel ends the command before any row is printed, and the exit code is the
    // one for wrong usage, not the one for the broken file in the same folder.
    EXPECT_EQ(Run({"summary", "--profile", "typo.json", "logs"}), kExitUsage);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(),
              "kx470-cli: profile typo.json: limits.dc1-volt: not a channel (temperature, battery, ac1-volts ... "
              "dc10-amps, ac1-power ... dc10-power)\n");
}

// The summary reads port and plug-in time back from the very names watch gives, the first and
// the last of a second's names included.
TEST(SummaryOfWatchNames, ReadsBackWhatWatchWrote) {
    // The time zone is not set here. The expected text is made with localtime_r from the same
    // moment, so the test holds in whatever zone it runs.
    const auto pluggedIn = std::chrono::system_clock::from_time_t(1781532207);
    const std::time_t seconds = std::chrono::system_clock::to_time_t(pluggedIn);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The text is 19 characters and a terminating null, so 32 leaves room.
    char expected[32];
    std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", &local);
    // A number added to keep names of one second apart must not be read as part of the time, so
    // all three have to give the same port and plug-in time.
    for (const int n : {1, 2, kWatchFileNames}) {
        const std::string name = WatchFileName("1-4.2", pluggedIn, n);
        const measure::DownloadOrigin origin = measure::OriginOfName(name);
        EXPECT_EQ(origin.port, "1-4.2") << name;
        EXPECT_EQ(origin.pluggedInLocal, expected) << name;
    }
}

}  // namespace
}  // namespace kx470::cli
