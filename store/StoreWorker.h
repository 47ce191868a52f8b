// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files stored as they are written, on a thread of its own, for a program that writes them
// into one folder (watch): each file handed over is stored, and what could not be stored
// while the database was away is caught up from the folder once it is back, and at the start.
// Nothing here ever waits on the caller's behalf: Submit only queues, so a download, its file
// and a reset never wait for the database; Stop gives way within about 100 ms.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "store/FileStore.h"

namespace kx470::store {

struct StoreEvent {
    enum class Kind { Stored, StoreFailed };
    Kind kind = Kind::Stored;
    // The file; empty for a failure of the database that concerns no one file (it cannot be
    // reached at the start, or to catch up).
    std::string file;
    std::size_t records = 0;      // Stored
    std::int64_t downloadId = 0;  // Stored
    std::string reason;           // StoreFailed: the database's, or the file's own
};

class StoreWorker {
public:
    struct Options {
        std::string conninfo;  // as CheckConnInfo passed it
        std::string folder;    // caught up at the start and after the database was away
        // How long after a failure the database is tried again (and at once when a file comes).
        std::chrono::milliseconds retry{std::chrono::seconds(10)};
        VerdictCheck verdictCheck{};
    };

    // Starts the thread, which connects and catches the folder up. report is called on that
    // thread, for each file stored and each failure (one for each outage, and one for each file
    // handed over meanwhile).
    StoreWorker(Options options, std::function<void(const StoreEvent&)> report);
    ~StoreWorker();  // Stop()
    StoreWorker(const StoreWorker&) = delete;
    StoreWorker& operator=(const StoreWorker&) = delete;

    // A file that is on disk, to be stored; never waits for the database.
    void Submit(StoreRequest request);
    // Ends the thread: what is under way is abandoned (nothing of it stored) and caught up by a
    // later run. Returns once the thread has ended.
    void Stop();

private:
    void Run();
    // Connected, and the folder caught up where it is due; false (and reported) when the
    // database cannot be reached.
    bool Ready(std::optional<FileStore>& database, const std::string& forFile);
    void Report(const StoreOutcome& outcome);
    bool Stopping();

    Options m_options;
    std::function<void(const StoreEvent&)> m_report;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<StoreRequest> m_queue;  // under m_mutex
    bool m_stop = false;               // under m_mutex
    bool m_catchUpDue = true;          // the worker thread's
    bool m_outageReported = false;     // the worker thread's
    std::chrono::steady_clock::time_point m_nextTry{};
    std::thread m_thread;
};

}  // namespace kx470::store
