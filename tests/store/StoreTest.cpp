// SPDX-License-Identifier: GPL-3.0-or-later
// The store's core as watch and import use it: a stop while the records go in leaves nothing,
// a clock set later is an update of the download's row, and an importer with no right to make
// tables stores into a schema made by hand from schema.sql, a new month's partition included.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "ImportFixtures.h"
#include "TestDatabase.h"
#include "logfile/CsvWriter.h"
#include "measure/Clock.h"
#include "measure/FileSettings.h"
#include "sim/VirtualLogger.h"
#include "store/FileStore.h"
#include "tests/support/ScratchDir.h"

namespace kx470 {
namespace {

namespace fs = std::filesystem;

class Store : public ::testing::Test {
protected:
    test::TestDatabase db;
    test::ScratchDir dir{"kx470-store"};
};

// Asked to stop between two pieces of COPY data: nothing of the file is stored, and the same
// file is stored whole next time.
TEST_F(Store, AStopWhileTheRecordsGoInLeavesNothing) {
    const fs::path file = dir.path() / "full.csv";
    WriteCsvFile(file, VirtualLogger::GenerateRecords(20000));
    store::FileStore database(db.conninfo());
    int asked = 0;
    const store::StoreOutcome stopped = database.Store({file, {}, true}, [&asked] { return ++asked > 2; });
    EXPECT_EQ(stopped.status, store::StoreStatus::Stopped);
    EXPECT_EQ(db.Rows("SELECT (SELECT count(*) FROM downloads), (SELECT count(*) FROM records)"), "0|0\n");

    store::FileStore again(db.conninfo());
    const store::StoreOutcome stored = again.Store({file, {}, true});
    EXPECT_EQ(stored.status, store::StoreStatus::Stored);
    EXPECT_EQ(db.Rows("SELECT (SELECT count(*) FROM downloads), (SELECT count(*) FROM records)"), "1|20000\n");
}

// Waiting for the server (here on a lock another program holds) never outlasts a stop: the
// connection is closed, nothing is stored, and the other program goes on.
TEST_F(Store, AStopWhileTheServerKeepsItWaitingLeavesNothing) {
    const fs::path file = dir.path() / "a.csv";
    WriteCsvFile(file, VirtualLogger::GenerateRecords(100));
    std::atomic<bool> armed{false};
    std::atomic<int> asked{0};
    store::FileStore database(db.conninfo(), [&] { return armed && ++asked > 3; });
    store::Connection holder(db.conninfo());
    holder.Run("BEGIN; LOCK TABLE downloads IN ACCESS EXCLUSIVE MODE");
    // Should the stop be missed, the lock goes after a while and the file would be stored.
    std::thread release([&] {
        for (int i = 0; i < 200 && asked <= 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::seconds(2));
        holder.Run("COMMIT");
    });
    armed = true;
    const store::StoreOutcome outcome = database.Store({file, {}, true});
    release.join();
    EXPECT_EQ(outcome.status, store::StoreStatus::Stopped);
    EXPECT_EQ(db.Rows("SELECT (SELECT count(*) FROM downloads), (SELECT count(*) FROM records)"), "0|0\n");
    EXPECT_EQ(database.Store({file, {}, true}).status, store::StoreStatus::Stopped);
}

// A clock set for a stored file (its settings written later, as kx470-view writes them): the
// next import updates its row, and the readings' clock times follow, records untouched; an
// anchor moved again moves them again; unchanged settings change nothing.
TEST_F(Store, AClockSetLaterUpdatesTheDownloadSRow) {
    const fs::path file = dir.path() / "1-1_2026-03-28T12-00-00.csv";
    WriteCsvFile(file, VirtualLogger::GenerateRecords(100));
    store::FileStore database(db.conninfo());
    ASSERT_EQ(database.Store({file, {}, true}).status, store::StoreStatus::Stored);
    EXPECT_EQ(db.Value("SELECT count(clock_time) FROM readings"), "0");

    std::string error;
    const measure::FileIdentity identity = *measure::IdentifyFile(file, error);
    const auto setClock = [&](std::size_t record, const char* time, const char* timeBase) {
        measure::FileSettings settings;
        settings.clock =
            measure::ClockAnchor{record, *measure::ParseIsoInstant(time).value, measure::ClockSource::Hand};
        settings.timeBase = measure::ParseTimeBase(timeBase).value;
        const measure::SettingsStore writer("", [](const std::string& path, std::string_view bytes) {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        });
        ASSERT_TRUE(writer.Save(file, identity, settings).saved);
        // A new modification time, however fast the test runs.
        const fs::path beside = measure::SettingsStore::BesidePath(file);
        fs::last_write_time(beside, fs::last_write_time(beside) + std::chrono::seconds(record + 1));
    };
    db.connection().Run("SET TimeZone = 'UTC'");
    const std::string step = db.Value(
        "SELECT (SELECT runtime FROM records WHERE record = 2) - "
        "(SELECT runtime FROM records WHERE record = 1)");

    setClock(0, "2026-03-28T12:00:00Z", "1");
    EXPECT_EQ(database.Store({file, {}, true}).status, store::StoreStatus::ClockUpdated);
    EXPECT_EQ(
        db.Rows("SELECT clock_time FROM readings WHERE record IN (1, 2) ORDER BY record"),
        "2026-03-28 12:00:00+00\n2026-03-28 12:00:" + std::string(std::stoi(step) < 10 ? "0" : "") + step + "+00\n");

    setClock(1, "2026-03-28T13:00:00Z", "2.5");
    EXPECT_EQ(database.Store({file, {}, true}).status, store::StoreStatus::ClockUpdated);
    const double seconds = std::stoi(step) * 2.5;
    EXPECT_EQ(
        db.Value("SELECT extract(epoch FROM (SELECT clock_time FROM readings WHERE record = 2) - "
                 "(SELECT clock_time FROM readings WHERE record = 1))::text"),
        std::to_string(static_cast<int>(seconds)) + (seconds == static_cast<int>(seconds) ? ".000000" : ".500000"));
    EXPECT_EQ(db.Value("SELECT clock_time FROM readings WHERE record = 2"), "2026-03-28 13:00:00+00");
    EXPECT_EQ(db.Rows("SELECT count(*), sum(records), max(clock_record), max(time_base_s) FROM downloads"),
              "1|100|2|2.5\n");
    EXPECT_EQ(db.Value("SELECT count(*) FROM records"), "100");

    EXPECT_EQ(database.Store({file, {}, true}).status, store::StoreStatus::Unchanged);
}

// The schema made by hand from the shipped schema.sql, and an importer granted what the
// manual page says and no more: it stores, and the month's partition it makes takes the
// rights of records.
TEST_F(Store, AnImporterWithoutTheRightToMakeTablesStores) {
    std::ifstream in(KX470_SCHEMA_SQL);
    const std::string schema((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(schema.empty());
    const std::string role = "importer_" + std::to_string(::getpid());
    db.connection().Run("BEGIN; " + schema + "; COMMIT");
    db.connection().Run("CREATE ROLE " + role +
                        " LOGIN; REVOKE CREATE ON SCHEMA public FROM PUBLIC; "
                        "GRANT SELECT ON kx470_schema TO " +
                        role + "; GRANT SELECT, INSERT, UPDATE ON downloads TO " + role +
                        "; GRANT SELECT, INSERT ON records TO " + role +
                        "; GRANT USAGE ON SEQUENCE downloads_id_seq TO " + role);
    struct DropRole {
        test::TestDatabase& db;
        std::string role;
        ~DropRole() {
            try {
                db.connection().Run("DROP OWNED BY " + role + "; DROP ROLE " + role);
            } catch (const store::DatabaseError&) {
            }
        }
    } dropRole{db, role};

    WriteCsvFile(dir.path() / "a.csv", VirtualLogger::GenerateRecords(30));
    const std::string conninfo = db.conninfo() + " user=" + role;
    const test::CliRun run = test::RunKx470Cli({"import", "--database", conninfo, dir.path().string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(db.Value("SELECT count(*) FROM records"), "30");
    EXPECT_EQ(db.Value("SELECT count(*) FROM pg_inherits WHERE inhparent = 'records'::regclass"), "1");
    EXPECT_EQ(
        db.Value("SELECT has_table_privilege('" + role + "', (SELECT inhrelid FROM pg_inherits LIMIT 1), 'INSERT')"),
        "t");
}

}  // namespace
}  // namespace kx470
