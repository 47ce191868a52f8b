// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files stored as they are written, on a thread of its own, for a program that writes them
// into one folder (watch): each file handed over is stored, and what could not be stored
// while the database was away is caught up from the folder once it is back, and at the start.
// Nothing here ever waits on the caller's behalf: Submit only queues, so a download, its file
// and a reset never wait for the database; a stop gives way within about 100 ms, and
// StopWithin never waits longer than it is told.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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
    std::int64_t downloadId = 0;  // Stored: the downloads row that holds the file's bytes
    // Stored: a file handed over whose bytes had a row already (the same records downloaded
    // twice, or stored by another program first); nothing new went in.
    bool alreadyStored = false;
    std::string reason;  // StoreFailed: the database's, or the file's own
};

class StoreWorker {
public:
    struct Options {
        std::string conninfo;  // as CheckConnInfo passed it
        std::string folder;    // caught up at the start and after the database was away
        // How long after a failure the database is tried again (and at once when a file comes).
        std::chrono::milliseconds retry{std::chrono::seconds(10)};
        // Called on the worker's thread, which StopWithin may leave to end by itself: it must
        // own everything it uses.
        VerdictCheck verdictCheck{};
    };

    // Starts the thread, which connects and catches the folder up. report is called on that
    // thread, for each file stored and each failure (one for each outage, and one for each file
    // handed over meanwhile); a file handed over always gets one or the other, even when its
    // bytes were stored already. The folder's catching up gives way to a file handed over.
    StoreWorker(Options options, std::function<void(const StoreEvent&)> report);
    ~StoreWorker();  // Stop()
    StoreWorker(const StoreWorker&) = delete;
    StoreWorker& operator=(const StoreWorker&) = delete;

    // A file that is on disk, to be stored; never waits for the database.
    void Submit(StoreRequest request);
    // Asks the thread to end and returns at once: what is under way is abandoned (nothing of
    // it stored) and caught up by a later run.
    void RequestStop();
    // Ends the thread; returns once it has ended.
    void Stop();
    // Ends the thread, waiting for it at most bound: one held up in a call that gives no way
    // (a host name being looked up) is left to end by itself, storing nothing more. Either way
    // report is never called once this returns. Whether the thread had ended.
    bool StopWithin(std::chrono::milliseconds bound);

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

}  // namespace kx470::store
