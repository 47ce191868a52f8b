// SPDX-License-Identifier: GPL-3.0-or-later
// kx470-cli import against a real server: the records and values as the files have them, a
// file or folder stored twice, two importers at once, a broken file among good ones, what a
// folder holds besides log files, a name that is SQL to a careless program, CONNINFOs refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "ImportFixtures.h"
#include "TestDatabase.h"
#include "logfile/CsvWriter.h"
#include "measure/FileSettings.h"
#include "measure/Sha256.h"
#include "sim/VirtualLogger.h"
#include "tests/cli/LimitRecords.h"
#include "tests/support/RecordFixtures.h"
#include "tests/support/ScratchDir.h"

namespace kx470 {
namespace {

namespace fs = std::filesystem;
using test::ExpectedRow;
using test::RunKx470Cli;

std::string ExpectedRows(const std::vector<LogRecord>& records, bool inUnits) {
    std::string rows;
    for (std::size_t i = 0; i < records.size(); ++i) rows += ExpectedRow(records[i], i + 1, inUnits) + "\n";
    return rows;
}

long long DownloadOf(test::TestDatabase& db, const fs::path& file) {
    const std::string id =
        db.Value("SELECT id FROM downloads WHERE sha256 = '" + measure::Sha256Hex(test::FileBytes(file)) + "'");
    return id.empty() ? 0 : std::stoll(id);
}

class Import : public ::testing::Test {
protected:
    test::TestDatabase db;
    test::ScratchDir dir{"kx470-import"};
};

// Every field of every record as the file has it: each sign and magnitude a field can hold in
// the records table as counted and in the readings view in units; the downloads row with the
// file's hash, name, counts and run times, and the port and plug-in time where watch's name
// gives them.
TEST_F(Import, StoresEveryRecordAsTheFileHasIt) {
    const std::vector<LogRecord> varied = test::VariedRecords(700);
    const std::vector<LogRecord> generated = VirtualLogger::GenerateRecords(300);
    const fs::path variedFile = dir.path() / "bench.csv";
    const fs::path watchFile = dir.path() / "1-4.2_2026-12-15T14-03-27-2.csv";
    WriteCsvFile(variedFile, varied);
    WriteCsvFile(watchFile, generated);

    const test::CliRun run = RunKx470Cli({"import", "--database", db.conninfo(), dir.path().string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("stored: " + variedFile.string() + ", 700 records\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2 stored, 0 already stored, 0 not stored\n"), std::string::npos) << run.out;

    for (const auto& [file, records] : {std::pair{variedFile, varied}, std::pair{watchFile, generated}}) {
        const long long id = DownloadOf(db, file);
        ASSERT_NE(id, 0) << file;
        EXPECT_EQ(db.Rows(test::RowsQuery("records", id)), ExpectedRows(records, false)) << file;
        EXPECT_EQ(db.Rows(test::RowsQuery("readings", id)), ExpectedRows(records, true)) << file;
        EXPECT_EQ(db.Rows("SELECT file_name, file_size, records, first_runtime, last_runtime, verdict, time_base_s, "
                          "clock_at FROM downloads WHERE id = " +
                          std::to_string(id)),
                  file.filename().string() + "|" + std::to_string(fs::file_size(file)) + "|" +
                      std::to_string(records.size()) + "|" + std::to_string(records.front().runtime()) + "|" +
                      std::to_string(records.back().runtime()) + "|null|null|null\n");
    }
    EXPECT_EQ(db.Rows("SELECT file_name, port, plugged_in_local FROM downloads ORDER BY file_name"),
              "1-4.2_2026-12-15T14-03-27-2.csv|1-4.2|2026-12-15 14:03:27\nbench.csv|null|null\n");
}

// Stored once: the same folder again, the same bytes under another name, a file whose time
// changed (read and hashed again) all store nothing new, and exit 0.
TEST_F(Import, StoresAFileOnce) {
    const fs::path first = dir.path() / "a.csv";
    WriteCsvFile(first, test::VariedRecords(50, 1));
    WriteCsvFile(dir.path() / "b.csv", test::VariedRecords(60, 2));
    ASSERT_EQ(RunKx470Cli({"import", "--database", db.conninfo(), dir.path().string()}).exitCode, 0);

    test::ScratchDir other("kx470-import-copy");
    fs::copy_file(first, other.path() / "renamed.csv");
    const test::CliRun folderAgain = RunKx470Cli({"import", "--database", db.conninfo(), dir.path().string()});
    const test::CliRun copy =
        RunKx470Cli({"import", "--database", db.conninfo(), (other.path() / "renamed.csv").string()});
    fs::last_write_time(first, fs::last_write_time(first) - std::chrono::hours(1));
    const test::CliRun touched = RunKx470Cli({"import", "--database", db.conninfo(), first.string()});

    for (const test::CliRun& run : {folderAgain, copy, touched}) {
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(("\n" + run.out).find("\nstored: "), std::string::npos) << run.out;
    }
    EXPECT_EQ(folderAgain.out, "0 stored, 2 already stored, 0 not stored\n");
    EXPECT_EQ(copy.out, "already stored: " + (other.path() / "renamed.csv").string() +
                            "\n0 stored, 1 already stored, 0 not stored\n");
    EXPECT_EQ(db.Rows("SELECT count(*), sum(records) FROM downloads"), "2|110\n");
    EXPECT_EQ(db.Value("SELECT count(*) FROM records"), "110");
}

// A file whose name, size and modification time have a row is passed over without being read:
// bytes changed under the same size and time are never looked at (reading them would store
// them as a new file, or fail them as no log file).
TEST_F(Import, PassesOverAStoredFileUnread) {
    const fs::path file = dir.path() / "kept.csv";
    WriteCsvFile(file, test::VariedRecords(20));
    ASSERT_EQ(RunKx470Cli({"import", "--database", db.conninfo(), dir.path().string()}).exitCode, 0);
    const auto modified = fs::last_write_time(file);
    std::string bytes = test::FileBytes(file);
    bytes.replace(bytes.size() - 20, 10, "garbage!!!");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    fs::last_write_time(file, modified);

    const test::CliRun run = RunKx470Cli({"import", "--database", db.conninfo(), dir.path().string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "0 stored, 1 already stored, 0 not stored\n");
    EXPECT_EQ(db.Value("SELECT count(*) FROM downloads"), "1");
}

// Two importers of the same folder at once, into a database without the schema: the schema,
// the month's partition and each file come out once, and both succeed.
TEST_F(Import, TwoImportersAtOnceLeaveOneCopy) {
    for (int i = 0; i < 6; ++i)
        WriteCsvFile(dir.path() / ("f" + std::to_string(i) + ".csv"), test::VariedRecords(3000, i));
    const std::vector<std::string> args{"import", "--database", db.conninfo(), dir.path().string()};
    auto one = std::async(std::launch::async, [&] { return RunKx470Cli(args); });
    auto two = std::async(std::launch::async, [&] { return RunKx470Cli(args); });
    const test::CliRun a = one.get();
    const test::CliRun b = two.get();
    EXPECT_EQ(a.exitCode, 0) << a.err;
    EXPECT_EQ(b.exitCode, 0) << b.err;
    EXPECT_EQ(db.Rows("SELECT count(*), count(DISTINCT sha256), sum(records) FROM downloads"), "6|6|18000\n");
    EXPECT_EQ(db.Value("SELECT count(*) FROM records"), "18000");
    EXPECT_EQ(db.Value("SELECT count(*) FROM (SELECT DISTINCT download_id, record FROM records) r"), "18000");
    EXPECT_EQ(db.Value("SELECT count(*) FROM pg_inherits WHERE inhparent = 'records'::regclass"), "1");
}

// Broken files among good ones: nothing of them in the database, each reason with its line and
// column, the others stored, exit 2. One is broken near its start, one after its first few
// thousand records (which are on their way to the server by the time the rest is read).
TEST_F(Import, StoresNothingOfABrokenFile) {
    WriteCsvFile(dir.path() / "a.csv", test::VariedRecords(100, 1));
    WriteCsvFile(dir.path() / "d.csv", test::VariedRecords(100, 4));
    const auto breakAt = [&](const std::string& name, std::size_t records, int line) {
        const fs::path broken = dir.path() / name;
        WriteCsvFile(broken, test::VariedRecords(records, static_cast<std::uint32_t>(line)));
        std::string bytes = test::FileBytes(broken);
        std::size_t at = 0;
        for (int l = 1; l < line; ++l) at = bytes.find('\n', at) + 1;
        bytes.insert(bytes.find(',', at) + 1, "x");
        std::ofstream(broken, std::ios::binary | std::ios::trunc) << bytes;
        return broken;
    };
    const fs::path early = breakAt("b.csv", 100, 80);
    const fs::path late = breakAt("c.csv", 9000, 7000);

    const test::CliRun run = RunKx470Cli({"import", "--database", db.conninfo(), dir.path().string()});
    EXPECT_EQ(run.exitCode, 2);
    for (const auto& [file, line] : {std::pair{early, 80}, std::pair{late, 7000}}) {
        EXPECT_NE(run.err.find("kx470-cli: not stored: " + file.string() + ", line " + std::to_string(line) +
                               ", column 2 (temperature)"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.out.find(file.filename().string()), std::string::npos) << run.out;
    }
    EXPECT_EQ(db.Rows("SELECT file_name, records FROM downloads ORDER BY file_name"), "a.csv|100\nd.csv|100\n");
    EXPECT_EQ(db.Value("SELECT count(*) FROM records"), "200");
}

// What a folder holds besides its log files is passed over: settings files, temporary files
// of a download under way (a complete log file inside), other files, subfolders and symbolic
// links; a file named on the command line that is none is refused with its reason.
TEST_F(Import, StoresOnlyTheFolderSLogFiles) {
    const std::vector<LogRecord> records = test::VariedRecords(10);
    WriteCsvFile(dir.path() / "log.csv", records);
    WriteCsvFile(dir.path() / ".1-4.2_2026-12-15T14-03-27.csv.Ab12Cd.part", test::VariedRecords(10, 5));
    WriteCsvFile(dir.path() / "log.csv.kx470.json", test::VariedRecords(10, 6));
    WriteCsvFile(dir.path() / "notes.txt", test::VariedRecords(10, 7));
    fs::create_directory(dir.path() / "sub.csv");
    WriteCsvFile(dir.path() / "sub.csv" / "inner.csv", test::VariedRecords(10, 8));
    test::ScratchDir elsewhere("kx470-import-link");
    WriteCsvFile(elsewhere.path() / "target.csv", test::VariedRecords(10, 9));
    fs::create_symlink(elsewhere.path() / "target.csv", dir.path() / "link.csv");

    const test::CliRun run = RunKx470Cli({"import", "--database", db.conninfo(), dir.path().string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(db.Rows("SELECT file_name FROM downloads"), "log.csv\n");

    const test::CliRun pipe = RunKx470Cli({"import", "--database", db.conninfo(), "/dev/null"});
    EXPECT_EQ(pipe.exitCode, 2);
    EXPECT_EQ(pipe.err, "kx470-cli: not stored: /dev/null: is not a regular file\n");
}

// A name that would be SQL if it were ever put into a statement's text is stored as it is, and
// the tables are all still there; a name that is not UTF-8 (Latin-1 from an old system) is
// stored with its odd bytes written out, where the database would refuse it and stop the
// import.
TEST_F(Import, StoresAnyNameAFileMayHave) {
    const std::vector<std::pair<std::string, std::string>> names{
        {"it's; DROP TABLE downloads; --\".csv", "it's; DROP TABLE downloads; --\".csv"},
        {"caf\xe9 \xc3\xa9t\xe9.csv", "caf\\xe9 \xc3\xa9t\\xe9.csv"},
    };
    std::uint32_t seed = 0;
    for (const auto& [name, stored] : names) {
        WriteCsvFile(dir.path() / name, test::VariedRecords(5, ++seed));
        const test::CliRun run = RunKx470Cli({"import", "--database", db.conninfo(), (dir.path() / name).string()});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(db.Rows("SELECT records FROM downloads WHERE file_name = $1", {stored}), "5\n") << stored;
    }
    EXPECT_EQ(db.Value("SELECT count(*) FROM readings"), "10");
}

// A CONNINFO that names a password is refused before any connection, by import and watch, and
// no message repeats any of it: in a pair, in a URI, in a string libpq cannot read. One that
// cannot connect is the database's failure: import's exit 9, watch's storeFailed line.
TEST_F(Import, RefusesAConnInfoWithAPassword) {
    WriteCsvFile(dir.path() / "a.csv", test::VariedRecords(5));
    const std::string server = test::TestServer();
    struct Case {
        std::string conninfo;
        int exitCode;
        std::string message;
    };
    const std::vector<Case> cases{
        {server + " dbname=postgres password=Sekr1t", 1, "a CONNINFO with a password is refused"},
        {"postgresql://kx470:Sekr1t@localhost/fleet", 1, "a CONNINFO with a password is refused"},
        {"host=/nonexistent password='Sekr1t words'", 1, "a CONNINFO with a password is refused"},
        {"host=/nonexistent Sekr1t", 1, "libpq cannot read it: missing \"...\" after \"...\""},
        {"postgresql://kx470@[::1/Sekr1t", 1, "libpq cannot read it"},
        {"host=/nonexistent/kx470-no-server dbname=fleet", 9, "kx470-cli: the database: cannot connect"},
    };
    for (const Case& c : cases) {
        const test::CliRun run = RunKx470Cli({"import", "--database", c.conninfo, dir.path().string()});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.conninfo << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.conninfo << ": " << run.err;
        EXPECT_EQ((run.out + run.err).find("Sekr1t"), std::string::npos) << run.out << run.err;
        // watch refuses it at the start, before any logger is looked for; one it cannot reach
        // is a storeFailed line, and the download goes on.
        const test::CliRun watch = RunKx470Cli(
            {"watch", "--into", dir.path().string(), "--once", "--wait", "0", "--virtual=3", "--database", c.conninfo});
        EXPECT_EQ(watch.exitCode, c.exitCode == 1 ? 1 : 0) << c.conninfo << ": " << watch.err;
        EXPECT_EQ((watch.out + watch.err).find("Sekr1t"), std::string::npos) << watch.out << watch.err;
        if (c.exitCode == 1) {
            EXPECT_NE(watch.err.find(c.message), std::string::npos) << c.conninfo << ": " << watch.err;
            EXPECT_EQ(watch.out, "");
        } else {
            EXPECT_NE(watch.out.find("1-1 storeFailed: "), std::string::npos) << watch.out;
        }
    }
    const test::CliRun typo = RunKx470Cli({"import", "--databse=host=x password=Sekr1t", dir.path().string()});
    EXPECT_EQ(typo.exitCode, 1);
    EXPECT_EQ(typo.err.find("Sekr1t"), std::string::npos) << typo.err;
}

// --profile: each file stored gets the verdict of the profile's limits, with the profile's time
// base, else the one its settings give (an excursion long enough only at its settings' 10 s a
// count; failing.csv's are each under for_s at 1 s); a file stored already keeps its row. A
// profile that cannot be used stores nothing, not even the schema.
TEST_F(Import, StoresTheVerdictOfAProfileSLimits) {
    WriteCsvFile(dir.path() / "failing.csv", test::RecordsFailingDc1Min());
    WriteCsvFile(dir.path() / "passing.csv", test::RecordsWithDc1Low(300, {}));
    // Two records low, 20 counts: 20 s at 1 s a count, 200 s at the settings' 10 s.
    const fs::path slow = dir.path() / "slow.csv";
    WriteCsvFile(slow, test::RecordsWithDc1Low(301, {10, 11}));
    WriteCsvFile(dir.path() / "quick.csv", test::RecordsWithDc1Low(302, {10, 11}));
    std::string error;
    measure::FileSettings settings;
    settings.timeBase = measure::ParseTimeBase("10").value;
    const measure::SettingsStore writer("", [](const std::string& path, std::string_view bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    });
    ASSERT_TRUE(writer.Save(slow, *measure::IdentifyFile(slow, error), settings).saved) << error;

    test::ScratchDir profiles("kx470-import-profile");
    const auto profile = [&](const std::string& name, const std::string& text) {
        std::ofstream(profiles.path() / name) << text;
        return (profiles.path() / name).string();
    };
    const std::string refused[] = {
        profile("broken.json", "{\"limits\": "),
        profile("none.json", R"({"time_base_s": 2})"),
        profile("unknown.json", R"({"limits": {"dc11-volts": {"min": 1}}})"),
        (profiles.path() / "missing.json").string(),
    };
    for (const std::string& path : refused) {
        const test::CliRun run = RunKx470Cli({"import", "--database", db.conninfo(), "--profile", path, dir.path()});
        EXPECT_EQ(run.exitCode, 1) << path << ": " << run.err;
        EXPECT_NE(run.err.find("kx470-cli: profile "), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(db.Value("SELECT count(*) FROM pg_tables WHERE tablename = 'downloads'"), "0");

    WriteCsvFile(dir.path() / "earlier.csv", test::RecordsWithDc1Low(310, {0}));
    ASSERT_EQ(RunKx470Cli({"import", "--database", db.conninfo(), (dir.path() / "earlier.csv").string()}).exitCode, 0);
    const std::string forSlow = profile("for.json", R"({"limits": {"dc1-volts": {"min": 11.0, "for_s": 100}}})");
    const test::CliRun run =
        RunKx470Cli({"import", "--database", db.conninfo(), "--profile=" + forSlow, dir.path().string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(db.Rows("SELECT file_name, coalesce(verdict, '-'), time_base_s FROM downloads ORDER BY file_name"),
              "earlier.csv|-|null\nfailing.csv|pass|null\npassing.csv|pass|null\nquick.csv|pass|null\n"
              "slow.csv|fail|10\n");
    // The profile's time base wins over the file's settings: 20 counts of 606 s.
    db.connection().Run("TRUNCATE downloads, records");
    ASSERT_EQ(RunKx470Cli({"import", "--database", db.conninfo(), "--profile",
                           profile("both.json",
                                   R"({"time_base_s": 606, "limits": {"dc1-volts": {"min": 11.0, "for_s": 1000}}})"),
                           slow.string(), (dir.path() / "passing.csv").string()})
                  .exitCode,
              0);
    EXPECT_EQ(db.Rows("SELECT file_name, verdict FROM downloads ORDER BY file_name"),
              "passing.csv|pass\nslow.csv|fail\n");
}

// A database whose schema is newer than the program is left alone, with the reason.
TEST_F(Import, RefusesANewerSchema) {
    WriteCsvFile(dir.path() / "a.csv", test::VariedRecords(5));
    ASSERT_EQ(RunKx470Cli({"import", "--database", db.conninfo(), dir.path().string()}).exitCode, 0);
    db.connection().Run("UPDATE kx470_schema SET version = version + 1");
    WriteCsvFile(dir.path() / "b.csv", test::VariedRecords(5, 2));
    const test::CliRun run = RunKx470Cli({"import", "--database", db.conninfo(), dir.path().string()});
    EXPECT_EQ(run.exitCode, 9);
    EXPECT_NE(run.err.find("the database's schema is version 2, newer than this kx470-cli knows (1)"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(db.Value("SELECT count(*) FROM downloads"), "1");
}

}  // namespace
}  // namespace kx470
