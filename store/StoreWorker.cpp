// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/StoreWorker.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace kx470::store {

// Everything the thread uses, shared with it, so that a thread left to end by itself never
// touches what its owner has destroyed.
struct StoreWorker::State {
    Options options;
    std::function<void(const StoreEvent&)> report;

    std::mutex mutex;
    std::condition_variable wake;    // a file handed over, or the stop
    std::condition_variable ended;   // the thread's end
    std::deque<StoreRequest> queue;  // under mutex
    bool stop = false;               // under mutex
    bool finished = false;           // under mutex

    std::mutex reportMutex;
    bool silenced = false;  // under reportMutex: report is not called again

    // The thread's own.
    bool catchUpDue = true;
    bool outageReported = false;
    // The names the catching up has reported stored: a file handed over that it stored first
    // (both at once) is not reported twice.
    std::set<std::string> caughtUp;
    std::chrono::steady_clock::time_point nextTry{};

    void Run();
    bool Stopping() {
        std::lock_guard<std::mutex> lock(mutex);
        return stop;
    }
    // The stop, or a file waiting: what the folder's catching up gives way to.
    bool Yielding() {
        std::lock_guard<std::mutex> lock(mutex);
        return stop || !queue.empty();
    }
    void Report(StoreEvent event) {
        std::lock_guard<std::mutex> lock(reportMutex);
        if (!silenced) report(event);
    }
    void ReportOutcome(const StoreOutcome& outcome, bool handedOver);
    // Connected; false (and reported) when the database cannot be reached.
    bool Connect(std::optional<FileStore>& database, const std::string& forFile);
    void CatchUp(std::optional<FileStore>& database);
    void Outage(std::optional<FileStore>& database, const DatabaseError& error, const std::string& forFile);
};

void StoreWorker::State::ReportOutcome(const StoreOutcome& outcome, bool handedOver) {
    const std::string name = std::filesystem::path(outcome.path).filename().string();
    switch (outcome.status) {
        case StoreStatus::Stored:
            if (!handedOver) caughtUp.insert(name);
            Report({StoreEvent::Kind::Stored, outcome.path, outcome.records, outcome.downloadId, false, {}});
            break;
        case StoreStatus::FileFailed:
            Report({StoreEvent::Kind::StoreFailed, outcome.path, 0, 0, false, outcome.reason});
            break;
        case StoreStatus::AlreadyStored:
        case StoreStatus::Unchanged:
        case StoreStatus::ClockUpdated:
            // A file of the folder stored before is nothing to tell; one handed over is, unless it
            // was just told.
            if (handedOver && caughtUp.count(name) == 0)
                Report({StoreEvent::Kind::Stored, outcome.path, outcome.records, outcome.downloadId, true, {}});
            break;
        case StoreStatus::Stopped: break;
    }
}

void StoreWorker::State::Outage(std::optional<FileStore>& database, const DatabaseError& error,
                                const std::string& forFile) {
    database.reset();
    catchUpDue = true;  // a file handed over meanwhile is stored with the others once it is back
    nextTry = std::chrono::steady_clock::now() + options.retry;
    // A file handed over hears of it; an outage without one is said once.
    if (!forFile.empty() || !outageReported)
        Report({StoreEvent::Kind::StoreFailed, forFile, 0, 0, false, error.what()});
    outageReported = true;
}

bool StoreWorker::State::Connect(std::optional<FileStore>& database, const std::string& forFile) {
    if (database) return true;
    try {
        database.emplace(options.conninfo, [this] { return Stopping(); });
        if (options.verdictCheck) database->SetVerdictCheck(options.verdictCheck);
        outageReported = false;
        return true;
    } catch (const Abandoned&) {
        database.reset();
        return false;
    } catch (const DatabaseError& e) {
        Outage(database, e, forFile);
        return false;
    }
}

void StoreWorker::State::CatchUp(std::optional<FileStore>& database) {
    bool yielded = false;
    try {
        database->CatchUp(
            options.folder,
            [&](const StoreOutcome& outcome) {
                yielded = yielded || outcome.status == StoreStatus::Stopped;
                ReportOutcome(outcome, false);
            },
            [this] { return Yielding(); });
        // Given way to a file handed over: the rest comes once it is stored.
        if (!yielded) catchUpDue = false;
    } catch (const Abandoned&) {
        database.reset();
    } catch (const DatabaseError& e) {
        Outage(database, e, {});
    }
}

void StoreWorker::State::Run() {
    std::optional<FileStore> database;
    Connect(database, {});  // a database out of reach is said at the start, for no file
    for (;;) {
        std::optional<StoreRequest> request;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // Waits for a file, or until the database is due to be tried again; with the
            // catching up due, waits for nothing.
            const auto due = [&] { return stop || !queue.empty(); };
            if (!database) {
                wake.wait_until(lock, nextTry, due);
            } else if (!catchUpDue) {
                wake.wait(lock, due);
            }
            if (stop) return;
            if (!queue.empty()) {
                request = std::move(queue.front());
                queue.pop_front();
            }
        }
        if (!request) {
            // The retry, or the catching up: a file handed over meanwhile comes first.
            if (Connect(database, {}) && catchUpDue) CatchUp(database);
            continue;
        }
        // A file that comes while the database is away is a moment to try it again.
        if (!Connect(database, request->path)) continue;
        try {
            ReportOutcome(database->Store(*request, [this] { return Stopping(); }), true);
        } catch (const Abandoned&) {
            database.reset();
        } catch (const DatabaseError& e) {
            Outage(database, e, request->path);
        }
    }
}

StoreWorker::StoreWorker(Options options, std::function<void(const StoreEvent&)> report)
    : m_state(std::make_shared<State>()) {
    m_state->options = std::move(options);
    m_state->report = std::move(report);
    m_thread = std::thread([state = m_state] {
        state->Run();
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->finished = true;
        }
        state->ended.notify_all();
    });
}

StoreWorker::~StoreWorker() { Stop(); }

void StoreWorker::Submit(StoreRequest request) {
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->queue.push_back(std::move(request));
    }
    m_state->wake.notify_one();
}

void StoreWorker::RequestStop() {
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->stop = true;
    }
    m_state->wake.notify_one();
}

void StoreWorker::Stop() {
    RequestStop();
    if (m_thread.joinable()) m_thread.join();
}

bool StoreWorker::StopWithin(std::chrono::milliseconds bound) {
    RequestStop();
    if (!m_thread.joinable()) return true;
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        ended = m_state->ended.wait_for(lock, bound, [this] { return m_state->finished; });
    }
    {
        std::lock_guard<std::mutex> lock(m_state->reportMutex);
        m_state->silenced = true;
    }
    if (ended) {
        m_thread.join();
    } else {
        m_thread.detach();  // it holds its state; it stores nothing more once it sees the stop
    }
    return ended;
}

}  // namespace kx470::store
