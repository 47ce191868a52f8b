// SPDX-License-Identifier: GPL-3.0-or-later
// Files stored as they are written, with a database that goes away and comes back: on a server
// of the test's own (pg-server.sh halt and resume), as watch will store its downloads.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "ImportFixtures.h"
#include "logfile/CsvWriter.h"
#include "store/Database.h"
#include "store/StoreWorker.h"
#include "tests/support/RecordFixtures.h"
#include "tests/support/ScratchDir.h"

namespace kx470 {
namespace {

namespace fs = std::filesystem;

// A server of this test's own, for it alone to stop and start.
class OwnServer {
public:
    explicit OwnServer(const fs::path& state) : m_state(state) { Do("start"); }
    ~OwnServer() { Do("stop"); }
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;
    void Do(const std::string& action) {
        const test::CommandResult result = test::RunCommand("sh " + test::ShellQuoted(KX470_PG_SERVER) + " " + action +
                                                            " " + test::ShellQuoted(m_state) + " 2>&1");
        ASSERT_EQ(result.exitCode, 0) << action << ": " << result.output;
    }
    std::string conninfo() const {
        std::ifstream in(m_state);
        std::string line;
        std::getline(in, line);
        return line + " dbname=postgres";
    }

private:
    fs::path m_state;
};

// The events as they come, and a wait for so many of them (a missing event fails the test
// after a minute; nothing is timed).
class Events {
public:
    void Add(const store::StoreEvent& event) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(event);
        m_changed.notify_all();
    }
    std::vector<store::StoreEvent> AtLeast(std::size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::minutes(1), [&] { return m_events.size() >= count; });
        return m_events;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<store::StoreEvent> m_events;
};

std::string Text(const store::StoreEvent& e) {
    return std::string(e.kind == store::StoreEvent::Kind::Stored ? "stored " : "storeFailed ") +
           fs::path(e.file).filename().string() +
           (e.kind == store::StoreEvent::Kind::Stored ? " " + std::to_string(e.records) : "");
}

// At the start the folder's files not stored yet are stored; a file handed over is stored; with
// the server away, a file handed over is a storeFailed with the reason (and its file is on
// disk, untouched); once the server is back, the folder is caught up and that file stored.
TEST(StoreWorker, StoresWhatIsWrittenAndCatchesUpWhenTheDatabaseIsBack) {
    test::ScratchDir dir("kx470-worker");
    const fs::path folder = dir.path() / "loggers";
    fs::create_directory(folder);
    OwnServer server(dir.path() / "server");
    WriteCsvFile(folder / "1-1_2026-12-15T10-00-00.csv", test::VariedRecords(10, 1));

    Events events;
    store::StoreWorker::Options options;
    options.conninfo = server.conninfo();
    options.folder = folder;
    options.retry = std::chrono::milliseconds(200);
    store::StoreWorker worker(options, [&](const store::StoreEvent& e) { events.Add(e); });
    ASSERT_EQ(events.AtLeast(1).size(), 1u);

    WriteCsvFile(folder / "1-2_2026-12-15T10-05-00.csv", test::VariedRecords(20, 2));
    worker.Submit({(folder / "1-2_2026-12-15T10-05-00.csv").string(), {"1-2", "2026-12-15 10:05:00"}, false});
    ASSERT_EQ(events.AtLeast(2).size(), 2u);

    server.Do("halt");
    const fs::path late = folder / "1-3_2026-12-15T10-10-00.csv";
    WriteCsvFile(late, test::VariedRecords(30, 3));
    const std::string bytes = test::FileBytes(late);
    worker.Submit({late.string(), {"1-3", "2026-12-15 10:10:00"}, false});
    std::vector<store::StoreEvent> seen = events.AtLeast(3);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(Text(seen[2]), "storeFailed 1-3_2026-12-15T10-10-00.csv");
    EXPECT_FALSE(seen[2].reason.empty());  // the server's going, or the connection refused
    EXPECT_EQ(test::FileBytes(late), bytes);

    server.Do("resume");
    seen = events.AtLeast(4);
    worker.Stop();
    std::vector<std::string> texts;
    for (const store::StoreEvent& e : seen) texts.push_back(Text(e));
    // While the server was away the worker may have said once more that it could not reach it.
    std::erase(texts, "storeFailed ");
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "stored 1-1_2026-12-15T10-00-00.csv 10", "stored 1-2_2026-12-15T10-05-00.csv 20",
                         "storeFailed 1-3_2026-12-15T10-10-00.csv", "stored 1-3_2026-12-15T10-10-00.csv 30"}));

    store::Connection check(server.conninfo());
    EXPECT_EQ(
        std::string(check
                        .Query("SELECT string_agg(file_name || ':' || records || ':' || coalesce(port, '-'), ' ' "
                               "ORDER BY file_name) FROM downloads")
                        .text(0, 0)),
        "1-1_2026-12-15T10-00-00.csv:10:1-1 1-2_2026-12-15T10-05-00.csv:20:1-2 1-3_2026-12-15T10-10-00.csv:30:1-3");
}

// With the database out of reach: said once at the start, then for each file handed over;
// stopping does not wait for the next try.
TEST(StoreWorker, StopsWhileTheDatabaseIsAway) {
    test::ScratchDir dir("kx470-worker");
    Events events;
    store::StoreWorker::Options options;
    options.conninfo = "host=" + (dir.path() / "no-server").string() + " dbname=postgres";
    options.folder = dir.path();
    options.retry = std::chrono::hours(1);  // a Stop that waited for it would outlast the suite's timeout
    store::StoreWorker worker(options, [&](const store::StoreEvent& e) { events.Add(e); });
    worker.Submit({(dir.path() / "a.csv").string(), {}, false});
    const std::vector<store::StoreEvent> seen = events.AtLeast(2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].kind, store::StoreEvent::Kind::StoreFailed);
    EXPECT_TRUE(seen[0].file.empty());  // at the start, for no file
    EXPECT_EQ(seen[1].kind, store::StoreEvent::Kind::StoreFailed);
    EXPECT_EQ(seen[1].file, (dir.path() / "a.csv").string());
    worker.Stop();
}

}  // namespace
}  // namespace kx470
