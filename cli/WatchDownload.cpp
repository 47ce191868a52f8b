// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/WatchDownload.h"

#include <cerrno>
#include <ctime>
#include <optional>
#include <utility>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "download/DownloadProcedure.h"
#include "download/FileDownload.h"
#include "download/StatusTexts.h"
#include "logfile/CsvWriter.h"
#include "logfile/ReplacingFile.h"

#if defined(_WIN32)
#include "logfile/WindowsFiles.h"
#endif

namespace kx470::cli {

#if defined(_WIN32)
// Through the wide-character API, so that any name is found, whatever the ANSI code page.
// Windows has no mode bits: who may write into the folder is its access list's matter, and
// whether this user may is found out by the download that tries.
WatchFolder::WatchFolder(std::string path) : m_path(std::move(path)) {
    PathIdentity identity;
    if (IdentifyPath(m_path, identity) && identity.isFolder) {
        m_known = true;
        m_device = identity.volume;
        m_inode = identity.index;
    }
}

std::optional<std::string> WatchFolder::Problem() const {
    PathIdentity identity;
    if (!IdentifyPath(m_path, identity)) return SystemErrorText(errno);
    if (!identity.isFolder) return std::string("not a folder");
    if (m_known && (identity.volume != m_device || identity.index != m_inode))
        return std::string("another folder than when watching began (the first was moved or removed)");
    return std::nullopt;
}

bool WatchFolder::OpenToOthers() const { return false; }
#else
WatchFolder::WatchFolder(std::string path) : m_path(std::move(path)) {
    struct stat st {};
    if (::stat(m_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        m_known = true;
        m_device = st.st_dev;
        m_inode = st.st_ino;
        m_mode = st.st_mode;
    }
}

std::optional<std::string> WatchFolder::Problem() const {
    struct stat st {};
    if (::stat(m_path.c_str(), &st) != 0) return SystemErrorText(errno);
    if (!S_ISDIR(st.st_mode)) return std::string("not a folder");
    if (m_known && (st.st_dev != m_device || st.st_ino != m_inode))
        return std::string("another folder than when watching began (the first was moved or removed)");
    if (::access(m_path.c_str(), W_OK | X_OK) != 0) return SystemErrorText(errno);
    return std::nullopt;
}

bool WatchFolder::OpenToOthers() const { return m_known && (m_mode & (S_IWGRP | S_IWOTH)) && !(m_mode & S_ISVTX); }
#endif

std::string WatchFileName(const std::string& portPath, std::chrono::system_clock::time_point time, int n) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H-%M-%S", &local);
    std::string name = portPath + "_" + stamp;
    if (n > 1) name += "-" + std::to_string(n);
    return name + ".csv";
}

void RunWatchDownload(const WatchDownloadJob& job, WatchQueue& queue) {
    const auto started = std::chrono::steady_clock::now();
    WatchEvent outcome;
    outcome.location = job.logger.location;
    const auto fail = [&](const FailureReport& failure) {
        outcome.kind = WatchEventKind::Failed;
        outcome.reason = failure.text;
        outcome.exitCode = failure.exitCode;
        outcome.hint = failure.hint;
    };
    // The folder's own trouble ends watching; a name's is this download's.
    const auto fileFailure = [&](const FileError& e, const std::string& what) {
        outcome.folderUnusable = job.folder->Problem().has_value();
        fail({what + e.path() + ": " + e.reason(), outcome.folderUnusable ? kExitOutputUnavailable : kExitWriteFailed});
    };

    // The file comes first, as for download: a folder that cannot take it is found out before
    // the logger is touched. It takes its name, the first one free, only once it is complete.
    std::optional<CsvFileWriter> writer;
    try {
        const std::string port = job.logger.location.portPath;
        const auto arrival = job.arrival;
        writer.emplace(NewFileIn{job.folder->path(), [port, arrival](int n) { return WatchFileName(port, arrival, n); },
                                 kWatchFileNames});
    } catch (const FileError& e) {
        fileFailure(e, e.nothingCreated() ? std::string(kTextFileCreationFailed) + ": cannot create "
                                          : std::string("Cannot write "));
        queue.Post(std::move(outcome));
        return;
    }

    const auto stopRequested = [&] { return job.stopped().exitCode != kExitSuccess; };
    {
        CLoggerDevice device(job.backend);
        device.SetAttachment(job.logger.location);
        PauseRest rest;
        if (job.sleeper)
            rest = [&](std::chrono::milliseconds pause, std::chrono::steady_clock::time_point) { job.sleeper(pause); };
        auto lastProgress = started;
        RecordsToCheck records(job.limits);
        const FileDownloadResult streamed = StreamRecordsToFile(
            device, *writer, stopRequested, rest,
            [&](int done, int total) {
                const auto now = std::chrono::steady_clock::now();
                if (done >= total || now - lastProgress < job.progressInterval) return;
                lastProgress = now;
                WatchEvent progress;
                progress.kind = WatchEventKind::Progress;
                progress.location = job.logger.location;
                progress.recordsRead = done;
                progress.records = total;
                queue.Post(std::move(progress));
            },
            [&](int count) {
                WatchEvent attached;
                attached.kind = WatchEventKind::Attached;
                attached.location = job.logger.location;
                attached.bcdDevice = device.BcdDevice();
                attached.records = count;
                queue.Post(std::move(attached));
            },
            records.Keeper());
        const DownloadResult& result = streamed.download;

        // Stopped: before the file takes its name and before any reset, as download does.
        if (const FailureReport stop = job.stopped(); stop.exitCode != kExitSuccess) {
            fail(stop);
        } else if (const FailureReport failure = DownloadFailureReport(device, result);
                   failure.exitCode != kExitSuccess) {
            fail(failure);
        } else {
            try {
                if (streamed.writeError) throw *streamed.writeError;
                writer->Commit();
                outcome.file = writer->path();
                // Before the reset, which a failed limit does not hold back: the file is kept.
                outcome.limits = records.Check();
            } catch (const FileError& e) {
                fileFailure(e, "Cannot write ");
            }
        }
        writer.reset();

        // Only with the file and the folder on disk may the logger's own copy go.
        if (outcome.file && job.reset) {
            if (const FailureReport stop = job.stopped(); stop.exitCode != kExitSuccess) {
                fail({stop.text + "; the logger was not reset", stop.exitCode});
            } else if (!ResetStorage(device)) {
                fail({kTextResetFailed, kExitResetFailed});
            } else {
                outcome.reset = true;
            }
        }
        if (outcome.kind != WatchEventKind::Failed) {
            outcome.kind = WatchEventKind::Written;
            outcome.records = result.count;
        }
        // The logger is let go before its outcome is told: "unplug" means it is free.
    }
    outcome.milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    queue.Post(std::move(outcome));
}

}  // namespace kx470::cli
