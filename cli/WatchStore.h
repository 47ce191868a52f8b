// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// watch --database: each file a download wrote handed to the store's own thread for the
// folder (store/StoreWorker), which catches the folder up at the start and after the database
// was away, and posts "stored" and "storeFailed" to the watch's queue. Keeps the files handed
// over whose store has not ended, for --once's wait and the lines at the end. Only in a build
// with the database (KX470_DATABASE).

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/ProfileLimits.h"
#include "cli/WatchEvents.h"
#include "store/StoreWorker.h"

namespace kx470::cli {

class WatchStore {
public:
    // How long the end of watching waits for the store's thread: a thread held up beyond it
    // (a host name being looked up) is left to end by itself, storing nothing more.
    static constexpr std::chrono::milliseconds kStopBound{250};

    // Starts the store's thread, which connects and catches folder up; its events go to queue.
    // conninfo as CheckConnInfo passed it; limits, where given, fill the verdict of the
    // folder's files (a download's own comes with its outcome).
    WatchStore(const std::string& conninfo, const std::string& folder, const ProfileLimits* limits,
               std::chrono::milliseconds retry, WatchQueue& queue);
    ~WatchStore();
    WatchStore(const WatchStore&) = delete;
    WatchStore& operator=(const WatchStore&) = delete;

    // A download's outcome with a file on disk (written, or written before its reset failed or
    // a signal came): the file, with the verdict of its written event, to be stored.
    void Submit(const WatchEvent& outcome);
    // A store event taken from the queue, before it is printed: given the attachment whose
    // download wrote its file, where it is one of them, else the port its name gives.
    void Describe(WatchEvent& event);
    // Whether a file handed over has yet to be stored or to fail.
    bool Busy() const { return !m_pending.empty(); }

    void RequestStop();
    // Ends the store's thread, waiting at most kStopBound; it posts nothing more.
    void Stop();
    // A storeFailed event, with why, for each file handed over whose store did not end.
    std::vector<WatchEvent> Unfinished(const std::string& why);
    // How many files of the folder were last reported not stored.
    std::size_t NotStored() const { return m_notStored.size(); }

private:
    struct Pending {
        std::string path;
        UsbDeviceLocation location;
    };
    std::map<std::string, Pending> m_pending;  // by file name
    std::set<std::string> m_notStored;         // file names
    store::StoreWorker m_worker;
};

}  // namespace kx470::cli
