// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/WatchStore.h"

#include <filesystem>
#include <utility>

#include "cli/StoredVerdict.h"
#include "store/DownloadOrigin.h"

namespace kx470::cli {
namespace {

// The key of both m_pending and m_notStored: "DIR/a.csv" gives "a.csv", so a path spelled another
// way still matches. This relies on the files lying in one folder, where names are unique.
std::string NameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

store::StoreWorker::Options WorkerOptions(const std::string& conninfo, const std::string& folder,
                                          const ProfileLimits* limits, std::chrono::milliseconds retry) {
    store::StoreWorker::Options options;
    options.conninfo = conninfo;
    options.folder = folder;
    options.retry = retry;
    if (limits) options.verdictCheck = StoredVerdictCheck(*limits);
    return options;
}

// Called from the worker's callback, so it leaves m_pending alone, which has no lock. The location
// stays empty until Describe fills it in.
WatchEvent EventOf(const store::StoreEvent& stored) {
    WatchEvent event;
    const bool ok = stored.kind == store::StoreEvent::Kind::Stored;
    event.kind = ok ? WatchEventKind::Stored : WatchEventKind::StoreFailed;
    event.fromAttachment = false;
    // No file stays nullopt, by which Describe recognises a failure of the database alone.
    if (!stored.file.empty()) event.file = stored.file;
    event.records = static_cast<int>(stored.records);
    event.downloadId = stored.downloadId;
    event.alreadyStored = stored.alreadyStored;
    event.reason = stored.reason;
    return event;
}

}  // namespace

// The callback holds a reference to queue, which must outlive the worker.
WatchStore::WatchStore(const std::string& conninfo, const std::string& folder, const ProfileLimits* limits,
                       std::chrono::milliseconds retry, WatchQueue& queue)
    : m_worker(WorkerOptions(conninfo, folder, limits, retry),
               [&queue](const store::StoreEvent& stored) { queue.Post(EventOf(stored)); }) {}

WatchStore::~WatchStore() { m_worker.StopWithin(kStopBound); }

void WatchStore::Submit(const WatchEvent& outcome) {
    if (!outcome.file) return;
    store::StoreRequest request;
    request.path = *outcome.file;
    request.followLink = false;  // its own name in a folder others may write to
    if (outcome.limits) request.verdict = StoredVerdict(*outcome.limits);
    // Noted before the request is moved away, since its path is read here. A name submitted again
    // replaces its entry.
    m_pending[NameOf(request.path)] = {request.path, outcome.location};
    m_worker.Submit(std::move(request));
}

void WatchStore::Describe(WatchEvent& event) {
    if (!event.file) return;  // the database's failure alone
    const std::string name = NameOf(*event.file);
    // Erasing the entry is what lets Busy turn false after the last answer.
    if (const auto it = m_pending.find(name); it != m_pending.end()) {
        event.location = it->second.location;
        event.fromAttachment = true;
        m_pending.erase(it);
    } else {
        // Not one of the pending downloads, such as a file found while catching up: fromAttachment
        // stays false.
        event.location.portPath = store::OriginOfName(name).port;
    }
    // The set holds the latest result per name: a file that fails twice counts once, and storing
    // it later takes it out.
    if (event.kind == WatchEventKind::Stored) {
        m_notStored.erase(name);
    } else {
        m_notStored.insert(name);
    }
}

void WatchStore::RequestStop() { m_worker.RequestStop(); }

void WatchStore::Stop() { m_worker.StopWithin(kStopBound); }

// Events still in the queue should go through Describe first; until then their files are pending
// and would be reported as failed here too.
std::vector<WatchEvent> WatchStore::Unfinished(const std::string& why) {
    std::vector<WatchEvent> events;
    for (const auto& [name, pending] : m_pending) {
        WatchEvent event;
        event.kind = WatchEventKind::StoreFailed;
        event.location = pending.location;
        event.file = pending.path;
        event.reason = why;
        events.push_back(std::move(event));
        // Counted here because these events are returned directly and not posted to the queue.
        m_notStored.insert(name);
    }
    m_pending.clear();
    return events;
}

}  // namespace kx470::cli
