// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/FileLoader.h"

#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <variant>

#include <sys/stat.h>

namespace kx470::viewer {

using Clock = std::chrono::steady_clock;

struct FileLoader::Job {
    std::uint64_t id = 0;
    std::atomic<bool> cancel{false};
    Progress progress;  // used on the loader's thread only
    Done done;
    std::thread thread;
};

FileLoader::FileLoader(Reader reader) : m_reader(std::move(reader)) {}

namespace {

// What tells one version of a file from another without reading it: a file that takes the
// name gives another inode, a write another size or modification time.
struct FileVersion {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileVersion&) const = default;
};

std::optional<FileVersion> VersionOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileVersion{st.st_dev, st.st_ino, st.st_size,
                       std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace

FileLoader::~FileLoader() {
    for (const auto& job : m_jobs) job->cancel = true;
    for (const auto& job : m_jobs) job->thread.join();
}

void FileLoader::Start(std::string path, Progress progress, Done done, Identify identify) {
    Cancel();
    auto job = std::make_unique<Job>();
    job->id = ++m_lastId;
    job->progress = std::move(progress);
    job->done = std::move(done);
    Job* const started = job.get();
    m_jobs.push_back(std::move(job));
    m_current = started->id;
    started->thread = std::thread([this, started, path = std::move(path), reader = m_reader, identify] {
        const std::uint64_t id = started->id;
        CsvReadOptions options;
        options.cancel = &started->cancel;
        options.refusePipes = true;
        // The first report goes at once, later ones at most every kProgressInterval.
        options.progress = [this, id, last = std::optional<Clock::time_point>()](std::uint64_t bytesRead,
                                                                                 std::uint64_t fileBytes) mutable {
            const Clock::time_point now = Clock::now();
            if (last && now - *last < kProgressInterval) return;
            last = now;
            QMetaObject::invokeMethod(
                &m_receiver, [this, id, bytesRead, fileBytes] { OnProgress(id, bytesRead, fileBytes); },
                Qt::QueuedConnection);
        };
        auto result = std::make_shared<Loaded>();
        try {
            const std::optional<FileVersion> before = VersionOf(path);
            result->read = reader(path, options);
            if (identify == Identify::Yes && std::holds_alternative<LogColumns>(result->read) && !started->cancel) {
                result->identity = measure::IdentifyFile(path, result->identityError);
                // The identity is taken by opening the name again: where another file took the
                // name meanwhile (an atomic replace) or the file grew, it is not these records'.
                if (result->identity && (!before || VersionOf(path) != before)) {
                    result->identity.reset();
                    result->identityError = "it changed while it was read";
                }
            }
        } catch (const std::bad_alloc&) {
            // Columns for a file near the reader's size limit may not fit; say so like any
            // other failure to read.
            CsvReadError error;
            error.file = path;
            error.what = std::string("cannot read: ") + std::strerror(ENOMEM);
            error.errorNumber = ENOMEM;
            result->read = std::move(error);
        }
        QMetaObject::invokeMethod(
            &m_receiver, [this, id, result = std::move(result)] { OnDone(id, result); }, Qt::QueuedConnection);
    });
}

bool FileLoader::Cancel() {
    if (m_current == 0) return false;
    for (const auto& job : m_jobs) {
        if (job->id == m_current) job->cancel = true;
    }
    m_current = 0;
    return true;
}

void FileLoader::OnProgress(std::uint64_t id, std::uint64_t bytesRead, std::uint64_t fileBytes) {
    if (id != m_current) return;
    const auto job = std::find_if(m_jobs.begin(), m_jobs.end(), [id](const auto& j) { return j->id == id; });
    if (job != m_jobs.end() && (*job)->progress) (*job)->progress(bytesRead, fileBytes);
}

void FileLoader::OnDone(std::uint64_t id, std::shared_ptr<Loaded> result) {
    const auto found = std::find_if(m_jobs.begin(), m_jobs.end(), [id](const auto& j) { return j->id == id; });
    if (found == m_jobs.end()) return;
    // The thread posted this as its last step; it ends at once.
    std::unique_ptr<Job> job = std::move(*found);
    m_jobs.erase(found);
    job->thread.join();
    if (id != m_current) return;
    m_current = 0;
    // Last, as done may run a dialog whose event loop starts or ends other reads.
    job->done(std::move(*result));
}

}  // namespace kx470::viewer
