// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What `watch` reports, one line on standard output per event: a logger attached, a
// download's progress, its file written or its failure, the logger detached; with a database,
// a file stored or not stored there. As text for
// people (with the outcome picked out on a terminal, to be read from a distance) and as one
// JSON object a line for scripts. The downloads' threads (and the store's) post their events to
// a queue that the watching thread empties and prints.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "measure/Excursions.h"
#include "usb/UsbBackend.h"

namespace kx470::cli {

enum class WatchEventKind { Attached, Progress, Written, Failed, Detached, Stored, StoreFailed };

struct WatchEvent {
    WatchEventKind kind = WatchEventKind::Attached;
    // Stored and StoreFailed: the attachment whose download wrote the file, where it is one
    // (fromAttachment); else only the port its name gives, if any (portPath empty if none).
    UsbDeviceLocation location;
    bool fromAttachment = true;
    // Attached: the device release.
    std::uint16_t bcdDevice = 0;
    // Attached, Progress, Written: the logger's record count; Progress: how many are read.
    // Stored: the file's.
    int records = 0;
    int recordsRead = 0;
    // Written: the file. Failed: the file written before the reset failed, if any. Stored:
    // the file; StoreFailed: the file, or none for the database's failure alone.
    std::optional<std::string> file{};
    // Written: the time from the logger's arrival to the end, in milliseconds.
    std::int64_t milliseconds = 0;
    // Written: whether the logger was cleared afterwards.
    bool reset = false;
    // Written, with --profile: the check of the file's records against the profile's limits (a
    // failed event has none to tell: the logger keeps its records, and the next download is
    // checked).
    std::optional<measure::LimitCheck> limits{};
    // Failed: why, as `download` says it, and the exit code `download` gives for it.
    // StoreFailed: why (the database's reason, or the file's own).
    std::string reason{};
    int exitCode = 0;
    // Failed: what the user can do about it, for standard error ("install the udev rule...").
    std::string hint{};
    // Failed: the folder itself cannot take the file (removed, not writable): watching ends.
    bool folderUnusable = false;
    // Stored: the downloads row that holds the file's bytes, and whether they were there
    // already (nothing new went in).
    long long downloadId = 0;
    bool alreadyStored = false;
};

// The event as a line of text, without its end: "1-4.2 written: DIR/1-4.2_...csv, 600 records,
// 1.2 s" (then ", limits: pass" or ", limits: FAIL (...)" with limits, ", logger reset" after
// a reset). forTerminal picks out the outcome of a download ("1-4.2 written, 600 records:
// unplug", "1-4.2 written, 600 records, limits FAIL: unplug") in colour. "1-4.2 stored:
// DIR/1-4.2_...csv, 600 records", "1-4.2 storeFailed: DIR/1-4.2_...csv: REASON",
// "storeFailed: REASON".
std::string WatchEventText(const WatchEvent& event, bool forTerminal);

// The event as one JSON object on one line: "event", "port", "bus", "address", then the keys of
// its kind (see cli/README.md).
std::string WatchEventJson(const WatchEvent& event);

// The events of the downloads, posted on their threads and taken by the watching thread, which
// also waits here for a hotplug change (Wake).
class WatchQueue {
public:
    void Post(WatchEvent event);
    void Wake();
    // Waits until an event is posted, Wake is called or deadline passes; returns the events
    // posted, in order.
    std::vector<WatchEvent> WaitUntil(std::chrono::steady_clock::time_point deadline);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<WatchEvent> m_events;
    bool m_woken = false;
};

}  // namespace kx470::cli
