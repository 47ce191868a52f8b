// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One download of `watch`: a logger that was plugged in, on a thread of its own, into a file
// of its own in the folder, named after its port and the local date and time. It posts
// "attached" once the record count is known, progress now and then, and ends with exactly one
// "written" or "failed".

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "cli/CliFailures.h"
#include "cli/WatchEvents.h"
#include "logger/AttachedLoggers.h"
#include "logger/LoggerDevice.h"
#include "usb/UsbBackend.h"

namespace kx470::cli {

// The names the running downloads have taken in the folder, so that two of them never pick
// the same one; a name taken on disk is passed over too.
class WatchFileNames {
public:
    std::mutex& Mutex() { return m_mutex; }
    // Under Mutex().
    bool IsTaken(const std::string& name) const { return m_taken.count(name) != 0; }
    void Take(const std::string& name) { m_taken.insert(name); }
    void Release(const std::string& name);

private:
    std::mutex m_mutex;
    std::set<std::string> m_taken;
};

// "1-4.2_2026-12-15T14-03-27.csv": the port path and the local date and time; the n-th name
// for the same port and second (n from 2) ends "-n" before ".csv".
std::string WatchFileName(const std::string& portPath, std::chrono::system_clock::time_point time, int n = 1);

struct WatchDownloadJob {
    AttachedLogger logger;
    std::string folder;
    bool reset = false;
    std::shared_ptr<IUsbBackend> backend;
    // The pause after each logger command; empty means a real pause.
    CLoggerDevice::Sleeper sleeper;
    // Whether the download is to stop at the end of the transfer under way, why ("stopped by
    // SIGINT") and with which exit code; kExitSuccess while it may go on.
    std::function<FailureReport()> stopped;
    std::chrono::system_clock::time_point arrival;
    std::chrono::milliseconds progressInterval{5000};
};

// Runs the download and posts its events.
void RunWatchDownload(const WatchDownloadJob& job, WatchFileNames& names, WatchQueue& queue);

}  // namespace kx470::cli
