// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One download of `watch`: a logger that was plugged in, on a thread of its own, into a file
// of its own in the folder, named after its port and the local date and time. It posts
// "attached" once the record count is known, progress now and then, and ends with exactly one
// "written" (with the verdict on its records, given limits) or "failed".

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cli/CliFailures.h"
#include "cli/ProfileLimits.h"
#include "cli/WatchEvents.h"
#include "logger/AttachedLoggers.h"
#include "logger/LoggerDevice.h"
#include "usb/UsbBackend.h"

namespace kx470::cli {

// The folder watch writes into, as it was when watching began.
class WatchFolder {
public:
    explicit WatchFolder(std::string path);
    const std::string& path() const { return m_path; }
    // Why files cannot be made in the folder any more, or nothing: it is gone, is no folder,
    // is another folder than at the start (the first moved away), or may not be written.
    std::optional<std::string> Problem() const;
    // Whether users other than its owner may rename or remove what others put in it: writable
    // by group or others without the sticky bit.
    bool OpenToOthers() const;

private:
    std::string m_path;
    bool m_known = false;
    unsigned long long m_device = 0, m_inode = 0;
    unsigned m_mode = 0;
};

// The names a file of a download may take, first to last: "-2" to "-99" after the first.
inline constexpr int kWatchFileNames = 99;

// "1-4.2_2026-12-15T14-03-27.csv": the port path and the local date and time; the n-th name
// for the same port and second (n from 2) ends "-n" before ".csv".
std::string WatchFileName(const std::string& portPath, std::chrono::system_clock::time_point time, int n = 1);

struct WatchDownloadJob {
    AttachedLogger logger;
    const WatchFolder* folder = nullptr;
    bool reset = false;
    std::shared_ptr<IUsbBackend> backend;
    // The pause after each logger command; empty means a real pause.
    CLoggerDevice::Sleeper sleeper;
    // Whether the download is to stop at the end of the transfer under way, why ("stopped by
    // SIGINT") and with which exit code; kExitSuccess while it may go on.
    std::function<FailureReport()> stopped;
    std::chrono::system_clock::time_point arrival;
    std::chrono::milliseconds progressInterval{5000};
    // --profile: the limits the file is checked against once written; none without it.
    const ProfileLimits* limits = nullptr;
};

// Runs the download and posts its events.
void RunWatchDownload(const WatchDownloadJob& job, WatchQueue& queue);

}  // namespace kx470::cli
