// SPDX-License-Identifier: GPL-3.0-or-later
// Files stored as they are written, with a database that goes away and comes back: on a server
// of the test's own (pg-server.sh halt and resume), as watch will store its downloads.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ImportFixtures.h"
#include "OwnServer.h"
#include "TestDatabase.h"
#include "logfile/CsvWriter.h"
#include "store/Database.h"
#include "store/StoreWorker.h"
#include "tests/support/RecordFixtures.h"
#include "tests/support/ScratchDir.h"

namespace kx470 {
namespace {

namespace fs = std::filesystem;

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
    const bool stored = e.kind == store::StoreEvent::Kind::Stored;
    return std::string(stored ? "stored " : "storeFailed ") + fs::path(e.file).filename().string() +
           (stored ? " " + std::to_string(e.records) : "") + (e.alreadyStored ? " already" : "");
}

// At the start the folder's files not stored yet are stored; a file handed over is stored, and
// one whose bytes are stored already says so; with the server away, a file handed over is a
// storeFailed with the reason (and its file is on disk, untouched); once the server is back,
// the folder is caught up and that file stored.
TEST(StoreWorker, StoresWhatIsWrittenAndCatchesUpWhenTheDatabaseIsBack) {
    test::ScratchDir dir("kx470-worker");
    const fs::path folder = dir.path() / "loggers";
    fs::create_directory(folder);
    test::OwnServer server(dir.path() / "server");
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
    // The same records downloaded again: the same bytes under another name.
    fs::copy_file(folder / "1-2_2026-12-15T10-05-00.csv", folder / "1-2_2026-12-15T10-06-00.csv");
    worker.Submit({(folder / "1-2_2026-12-15T10-06-00.csv").string(), {}, false});
    const std::vector<store::StoreEvent> again = events.AtLeast(3);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(Text(again[2]), "stored 1-2_2026-12-15T10-06-00.csv 20 already");
    EXPECT_EQ(again[2].downloadId, again[1].downloadId);

    server.Do("halt");
    const fs::path late = folder / "1-3_2026-12-15T10-10-00.csv";
    WriteCsvFile(late, test::VariedRecords(30, 3));
    const std::string bytes = test::FileBytes(late);
    worker.Submit({late.string(), {"1-3", "2026-12-15 10:10:00"}, false});
    std::vector<store::StoreEvent> seen = events.AtLeast(4);
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(Text(seen[3]), "storeFailed 1-3_2026-12-15T10-10-00.csv");
    EXPECT_FALSE(seen[3].reason.empty());  // the server's going, or the connection refused
    EXPECT_EQ(test::FileBytes(late), bytes);

    server.Do("resume");
    seen = events.AtLeast(5);
    worker.Stop();
    std::vector<std::string> texts;
    for (const store::StoreEvent& e : seen) texts.push_back(Text(e));
    // While the server was away the worker may have said once more that it could not reach it.
    std::erase(texts, "storeFailed ");
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "stored 1-1_2026-12-15T10-00-00.csv 10", "stored 1-2_2026-12-15T10-05-00.csv 20",
                         "stored 1-2_2026-12-15T10-06-00.csv 20 already", "storeFailed 1-3_2026-12-15T10-10-00.csv",
                         "stored 1-3_2026-12-15T10-10-00.csv 30"}));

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

// A verdict check that holds its caller at its first call until opened (or a minute has
// passed), and tells when it has been entered: a thread held up in the middle of a store.
struct HeldCheck {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
    std::atomic<int> calls{0};

    void Hold() {
        std::unique_lock<std::mutex> lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::minutes(1), [&] { return open; });
    }
    bool WaitEntered() {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::minutes(1), [&] { return entered; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    // As StoreWorker::Options::verdictCheck, owning the check.
    static store::VerdictCheck Of(const std::shared_ptr<HeldCheck>& held) {
        return [held](const LogColumns&, const measure::FileSettings&) -> std::optional<store::Verdict> {
            if (held->calls++ == 0) held->Hold();
            return store::Verdict::Pass;
        };
    }
};

// A file handed over while the folder is caught up goes first: the folder's file under way is
// given up (nothing of it stored, not even after its last step) and stored after it, and the
// file handed over keeps the verdict it came with.
TEST(StoreWorker, AFileHandedOverComesBeforeTheFolderSCatchingUp) {
    test::TestDatabase db;
    test::ScratchDir dir("kx470-worker");
    WriteCsvFile(dir.path() / "1-1_2026-12-15T09-00-00.csv", test::VariedRecords(10, 1));
    WriteCsvFile(dir.path() / "1-1_2026-12-15T09-30-00.csv", test::VariedRecords(12, 2));
    const auto held = std::make_shared<HeldCheck>();
    Events events;
    store::StoreWorker::Options options;
    options.conninfo = db.conninfo();
    options.folder = dir.path();
    options.verdictCheck = HeldCheck::Of(held);
    store::StoreWorker worker(options, [&](const store::StoreEvent& e) { events.Add(e); });
    ASSERT_TRUE(held->WaitEntered());  // the first of the folder, at its verdict

    const fs::path written = dir.path() / "1-2_2026-12-15T10-00-00.csv";
    WriteCsvFile(written, test::VariedRecords(20, 3));
    store::StoreRequest request{written.string(), {}, false};
    request.verdict = store::Verdict::Fail;
    worker.Submit(request);
    held->Open();
    const std::vector<store::StoreEvent> seen = events.AtLeast(3);
    worker.Stop();
    std::vector<std::string> texts;
    for (const store::StoreEvent& e : seen) texts.push_back(Text(e));
    EXPECT_EQ(texts, (std::vector<std::string>{"stored 1-2_2026-12-15T10-00-00.csv 20",
                                               "stored 1-1_2026-12-15T09-00-00.csv 10",
                                               "stored 1-1_2026-12-15T09-30-00.csv 12"}));
    EXPECT_EQ(db.Rows("SELECT file_name, records, verdict FROM downloads ORDER BY id"),
              "1-2_2026-12-15T10-00-00.csv|20|fail\n1-1_2026-12-15T09-00-00.csv|10|pass\n"
              "1-1_2026-12-15T09-30-00.csv|12|pass\n");
    EXPECT_EQ(db.Value("SELECT count(*) FROM records"), "42");
}

// A stop that a call holds up (a host name being looked up would) is not waited for beyond
// its bound: the thread is left to end by itself, says nothing more and stores nothing of the
// file under way; what it holds is freed when it ends.
TEST(StoreWorker, AStopHeldUpIsLeftToEndByItselfAndStoresNothingMore) {
    test::TestDatabase db;
    test::ScratchDir dir("kx470-worker");
    auto held = std::make_shared<HeldCheck>();
    const std::weak_ptr<HeldCheck> heldByThread = held;
    Events events;
    std::atomic<bool> stopped{false};
    std::atomic<int> heardAfterStop{0};
    {
        store::StoreWorker::Options options;
        options.conninfo = db.conninfo();
        options.folder = dir.path();
        options.verdictCheck = HeldCheck::Of(held);
        store::StoreWorker worker(options, [&](const store::StoreEvent& e) {
            if (stopped) ++heardAfterStop;
            events.Add(e);
        });
        const fs::path written = dir.path() / "1-2_2026-12-15T10-00-00.csv";
        WriteCsvFile(written, test::VariedRecords(20, 3));
        worker.Submit({written.string(), {}, false});
        ASSERT_TRUE(held->WaitEntered());
        EXPECT_FALSE(worker.StopWithin(std::chrono::milliseconds(100)));
        stopped = true;
    }
    held->Open();
    held.reset();
    // The thread's end frees the check it was given.
    for (int i = 0; i < 6000 && !heldByThread.expired(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(heldByThread.expired()) << "the thread did not end";
    EXPECT_EQ(heardAfterStop, 0);
    EXPECT_EQ(db.Value("SELECT count(*) FROM downloads"), "0");
}

}  // namespace
}  // namespace kx470
