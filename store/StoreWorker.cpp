// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/StoreWorker.h"

#include <utility>

namespace kx470::store {

StoreWorker::StoreWorker(Options options, std::function<void(const StoreEvent&)> report)
    : m_options(std::move(options)), m_report(std::move(report)), m_thread([this] { Run(); }) {}

StoreWorker::~StoreWorker() { Stop(); }

void StoreWorker::Submit(StoreRequest request) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(request));
    }
    m_wake.notify_one();
}

void StoreWorker::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) m_thread.join();
}

bool StoreWorker::Stopping() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stop;
}

void StoreWorker::Report(const StoreOutcome& outcome) {
    if (outcome.status == StoreStatus::Stored) {
        m_report({StoreEvent::Kind::Stored, outcome.path, outcome.records, outcome.downloadId, {}});
    } else if (outcome.status == StoreStatus::FileFailed) {
        m_report({StoreEvent::Kind::StoreFailed, outcome.path, 0, 0, outcome.reason});
    }
    // Stored already, passed over, settings updated, stopped: nothing the bench needs to hear.
}

bool StoreWorker::Ready(std::optional<FileStore>& database, const std::string& forFile) {
    const auto stopping = [this] { return Stopping(); };
    try {
        if (!database) {
            database.emplace(m_options.conninfo, stopping);
            if (m_options.verdictCheck) database->SetVerdictCheck(m_options.verdictCheck);
        }
        if (m_catchUpDue) {
            bool stopped = false;
            database->CatchUp(
                m_options.folder,
                [&](const StoreOutcome& outcome) {
                    stopped = stopped || outcome.status == StoreStatus::Stopped;
                    Report(outcome);
                },
                stopping);
            if (stopped) return false;
            m_catchUpDue = false;
        }
        m_outageReported = false;
        return true;
    } catch (const Abandoned&) {
        database.reset();
        return false;
    } catch (const DatabaseError& e) {
        database.reset();
        m_catchUpDue = true;
        m_nextTry = std::chrono::steady_clock::now() + m_options.retry;
        // A file handed over hears of it; an outage without one is said once.
        if (!forFile.empty() || !m_outageReported) m_report({StoreEvent::Kind::StoreFailed, forFile, 0, 0, e.what()});
        m_outageReported = true;
        return false;
    }
}

void StoreWorker::Run() {
    std::optional<FileStore> database;
    const auto stopping = [this] { return Stopping(); };
    Ready(database, {});
    for (;;) {
        std::optional<StoreRequest> request;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Waits for a file, or until the database is due to be tried again.
            const auto due = [&] { return m_stop || !m_queue.empty(); };
            if (database) {
                m_wake.wait(lock, due);
            } else {
                m_wake.wait_until(lock, m_nextTry, due);
            }
            if (m_stop) return;
            if (!m_queue.empty()) {
                request = std::move(m_queue.front());
                m_queue.pop_front();
            }
        }
        if (!request) {
            Ready(database, {});  // the retry: connect and catch up
            continue;
        }
        // A file that comes while the database is away is a moment to try it again.
        if (!Ready(database, request->path)) continue;
        try {
            Report(database->Store(*request, stopping));
        } catch (const Abandoned&) {
            database.reset();
        } catch (const DatabaseError& e) {
            database.reset();
            m_catchUpDue = true;  // this file with the others, once the database is back
            m_nextTry = std::chrono::steady_clock::now() + m_options.retry;
            m_outageReported = true;
            m_report({StoreEvent::Kind::StoreFailed, request->path, 0, 0, e.what()});
        }
    }
}

}  // namespace kx470::store
