// SPDX-License-Identifier: GPL-3.0-or-later
// The manual page's example queries, run as they stand there against files whose answers are
// worked out here, and the partitions: a query over one month of stored_at reads one month.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ImportFixtures.h"
#include "TestDatabase.h"
#include "logfile/CsvReader.h"
#include "logfile/CsvWriter.h"
#include "measure/Clock.h"
#include "measure/FileSettings.h"
#include "measure/Integrals.h"
#include "sim/VirtualLogger.h"
#include "store/FileStore.h"
#include "tests/support/ScratchDir.h"

namespace kx470 {
namespace {

namespace fs = std::filesystem;

// The SQL blocks of the manual page's section THE DATABASE that start with a comment, by a
// word of that comment.
std::string ManualQuery(const std::string& word) {
    std::ifstream in(KX470_MANUAL_PAGE);
    std::string line;
    bool inSection = false, inBlock = false;
    std::string block;
    while (std::getline(in, line)) {
        if (line.rfind("# ", 0) == 0) inSection = line == "# THE DATABASE";
        if (!inSection) continue;
        if (line == "```") {
            if (inBlock && block.rfind("-- ", 0) == 0 &&
                block.substr(0, block.find('\n')).find(word) != std::string::npos)
                return block;
            inBlock = !inBlock;
            block.clear();
        } else if (inBlock) {
            block += line + "\n";
        }
    }
    ADD_FAILURE() << "no query about " << word << " in " << KX470_MANUAL_PAGE;
    return {};
}

std::string Day(measure::Instant instant) {
    const auto days = std::chrono::floor<std::chrono::days>(instant);
    const std::chrono::year_month_day date{days};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

class Queries : public ::testing::Test {
protected:
    void SetUp() override { db.connection().Run("SET TimeZone = 'UTC'"); }

    // A file of the virtual logger's records under a watch name, with a clock in its settings.
    fs::path ClockedFile(const std::string& port, int records, std::uint32_t seed, const std::string& anchorTime,
                         const std::string& timeBase) {
        const fs::path file = dir.path() / (port + "_2026-03-28T23-00-00.csv");
        WriteCsvFile(file, VirtualLogger::GenerateRecords(records, seed));
        std::string error;
        const auto identity = measure::IdentifyFile(file, error);
        measure::FileSettings settings;
        settings.timeBase = measure::ParseTimeBase(timeBase).value;
        settings.clock =
            measure::ClockAnchor{0, *measure::ParseIsoInstant(anchorTime).value, measure::ClockSource::Hand};
        EXPECT_TRUE(
            measure::SettingsStore("", measure::SettingsWriter([](const std::string& path, std::string_view bytes) {
                                       std::ofstream(path, std::ios::binary) << bytes;
                                   }))
                .Save(file, *identity, settings)
                .saved);
        return file;
    }

    test::TestDatabase db;
    test::ScratchDir dir{"kx470-queries"};
};

// Battery minimum per port and day: the days of each record's clock time (anchor plus its run
// time's rise times the time base), worked out here from the file.
TEST_F(Queries, BatteryMinimumPerPortAndDay) {
    const std::vector<std::pair<fs::path, std::string>> files{
        {ClockedFile("1-4.2", 5000, 1, "2026-03-28T23:00:00Z", "1"), "1-4.2"},
        {ClockedFile("1-4.3", 3000, 2, "2026-03-29T20:00:00+01:00", "2.5"), "1-4.3"}};
    ASSERT_EQ(test::RunKx470Cli({"import", "--database", db.conninfo(), dir.path().string()}).exitCode, 0);

    std::map<std::pair<std::string, std::string>, int> lowest;
    for (const auto& [file, port] : files) {
        const LogColumns columns = std::get<LogColumns>(ReadCsvFile(file));
        const auto anchorTime = port == "1-4.2" ? "2026-03-28T23:00:00Z" : "2026-03-29T20:00:00+01:00";
        const measure::RecordClock clock(columns, {0, *measure::ParseIsoInstant(anchorTime).value},
                                         *measure::ParseTimeBase(port == "1-4.2" ? "1" : "2.5").value);
        ASSERT_LT(clock.lastKnown(), columns.size());
        for (std::size_t i = clock.firstKnown(); i <= clock.lastKnown(); ++i) {
            const auto key = std::pair{port, Day(*clock.At(i))};
            const int battery = columns.channels[kBatteryChannel][i];
            if (lowest.count(key) == 0 || battery < lowest[key]) lowest[key] = battery;
        }
    }
    ASSERT_GE(lowest.size(), 3u);  // the records span more than one day
    std::string expected;
    for (const auto& [key, battery] : lowest)
        expected += key.first + "|" + key.second + "|" + test::Hundredths(static_cast<std::int16_t>(battery)) + "\n";
    EXPECT_EQ(db.Rows(ManualQuery("battery")), expected);
}

// Energy per download and DC input, against the integrals kx470-view --stats gives, with a
// time base of 2.5 s and a break in the run time (a file of two downloads one after the other).
TEST_F(Queries, EnergyPerDownloadAndInput) {
    const fs::path plain = dir.path() / "plain.csv";
    WriteCsvFile(plain, VirtualLogger::GenerateRecords(2000, 3));
    const fs::path clocked = ClockedFile("2-1", 1500, 4, "2026-03-28T23:00:00Z", "2.5");
    const fs::path joined = dir.path() / "joined.csv";
    std::vector<LogRecord> records = VirtualLogger::GenerateRecords(800, 5);
    const std::vector<LogRecord> second = VirtualLogger::GenerateRecords(700, 5);  // from the same start again
    ASSERT_LE(second.front().runtime(), records.back().runtime());                 // a break in the run time
    records.insert(records.end(), second.begin(), second.end());
    WriteCsvFile(joined, records);
    ASSERT_EQ(test::RunKx470Cli({"import", "--database", db.conninfo(), dir.path().string()}).exitCode, 0);

    const std::string answer = db.Rows(ManualQuery("energy"));
    std::istringstream rows(answer);
    std::string row;
    int checked = 0;
    while (std::getline(rows, row)) {
        // id|file_name|input|energy_wh
        std::vector<std::string> fields;
        std::istringstream split(row);
        for (std::string field; std::getline(split, field, '|');) fields.push_back(field);
        ASSERT_EQ(fields.size(), 4u) << row;
        const fs::path file = dir.path() / fields[1];
        const LogColumns columns = std::get<LogColumns>(ReadCsvFile(file));
        const measure::TimeBase timeBase = *measure::ParseTimeBase(file == clocked ? "2.5" : "1").value;
        const measure::RangeIntegrals integrals = measure::Integrate(columns, 0, columns.size(), timeBase);
        const std::size_t input = measure::kAcInputCount + std::stoul(fields[2].substr(2)) - 1;
        const double expected = integrals.energyWh[input];
        EXPECT_NEAR(std::stod(fields[3]), expected, std::max(1e-6, std::abs(expected) * 1e-9)) << row;
        ++checked;
    }
    EXPECT_EQ(checked, 3 * 10) << answer;
}

// Downloads that failed their limits: the verdict a profile's check gives each file goes into
// its row, and the query finds the failed ones.
TEST_F(Queries, DownloadsThatFailedTheirLimits) {
    for (const char* name : {"a.csv", "b.csv", "c.csv"})
        WriteCsvFile(dir.path() / name, VirtualLogger::GenerateRecords(50, name[0]));
    store::FileStore database(db.conninfo());
    // As a profile's limits would: "b" fails, "c" passes, "a" was stored without a profile.
    int call = 0;
    database.SetVerdictCheck([&call](const LogColumns&, const measure::FileSettings&) -> std::optional<store::Verdict> {
        ++call;
        if (call == 1) return std::nullopt;
        return call == 2 ? store::Verdict::Fail : store::Verdict::Pass;
    });
    std::vector<store::StoreOutcome> outcomes;
    database.CatchUp(dir.path(), [&](const store::StoreOutcome& outcome) { outcomes.push_back(outcome); });
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(db.Rows("SELECT file_name, verdict FROM downloads ORDER BY file_name"),
              "a.csv|null\nb.csv|fail\nc.csv|pass\n");
    const std::string failed = db.Rows(ManualQuery("failed"));
    EXPECT_EQ(failed.substr(0, failed.find('|', failed.find('|') + 1)),
              std::to_string(outcomes[1].downloadId) + "|b.csv");
    EXPECT_EQ(std::count(failed.begin(), failed.end(), '\n'), 1) << failed;
}

// Three months of records: a query over one month of stored_at (through the view, as the
// queries above filter) plans a scan of that month's partition and no other. Empty months
// plan as full ones do; the figure for three months of 5 million records is in the bench
// README.
TEST_F(Queries, AQueryOverOneMonthReadsOnePartition) {
    const fs::path file = dir.path() / "a.csv";
    WriteCsvFile(file, VirtualLogger::GenerateRecords(10));
    store::FileStore database(db.conninfo());  // the schema
    for (const char* month : {"2026-01-15", "2026-02-15", "2026-03-15"})
        db.connection().Query("SELECT kx470_records_partition($1::timestamptz)", {std::string(month)});
    const std::string plan = db.Rows(
        "EXPLAIN SELECT port, min(battery) FROM readings WHERE stored_at >= '2026-02-01 00:00+00' AND stored_at < "
        "'2026-03-01 00:00+00' GROUP BY port");
    EXPECT_NE(plan.find("records_2026_02"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("records_2026_01"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("records_2026_03"), std::string::npos) << plan;
    EXPECT_EQ(db.Value("SELECT count(*) FROM pg_inherits WHERE inhparent = 'records'::regclass"), "3");
}

}  // namespace
}  // namespace kx470
