// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/WatchDownload.h"

#include <cerrno>
#include <ctime>
#include <optional>
#include <utility>

#include "download/DownloadProcedure.h"
#include "download/FileDownload.h"
#include "download/StatusTexts.h"
#include "logfile/CsvWriter.h"

namespace kx470::cli {

void WatchFileNames::Release(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_taken.erase(name);
}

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

namespace {

std::string InFolder(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Whether a file error means that the folder itself cannot take files: gone, not a folder any
// more, or not writable. A full disk is a failure of one download; this ends watching.
bool FolderUnusable(const FileError& e) {
    switch (e.errorNumber()) {
        case ENOENT:
        case ENOTDIR:
        case EACCES:
        case EPERM:
        case EROFS: return true;
        default: return false;
    }
}

// The file's name taken for as long as the download runs.
class TakenName {
public:
    TakenName(WatchFileNames& names, std::string name) : m_names(names), m_name(std::move(name)) {}
    ~TakenName() { m_names.Release(m_name); }
    TakenName(const TakenName&) = delete;
    TakenName& operator=(const TakenName&) = delete;

private:
    WatchFileNames& m_names;
    std::string m_name;
};

}  // namespace

void RunWatchDownload(const WatchDownloadJob& job, WatchFileNames& names, WatchQueue& queue) {
    const auto started = std::chrono::steady_clock::now();
    WatchEvent outcome;
    outcome.location = job.logger.location;
    const auto fail = [&](const FailureReport& failure) {
        outcome.kind = WatchEventKind::Failed;
        outcome.reason = failure.text;
        outcome.exitCode = failure.exitCode;
        outcome.hint = failure.hint;
    };
    const auto fileFailure = [&](const FileError& e, const std::string& what) {
        fail({what + e.path() + ": " + e.reason(), FolderUnusable(e) ? kExitOutputUnavailable : kExitWriteFailed});
        outcome.folderUnusable = FolderUnusable(e);
    };

    // The file comes first, as for download: a folder that cannot take it is found out before
    // the logger is touched. Until the download is complete it is a hidden temporary file.
    std::optional<CsvFileWriter> writer;
    std::string path;
    std::optional<TakenName> taken;
    {
        std::lock_guard<std::mutex> lock(names.Mutex());
        for (int n = 1; !writer; ++n) {
            const std::string name = WatchFileName(job.logger.location.portPath, job.arrival, n);
            if (names.IsTaken(name)) continue;
            path = InFolder(job.folder, name);
            try {
                writer.emplace(path, false);
                names.Take(name);
                taken.emplace(names, name);
            } catch (const FileError& e) {
                if (e.nothingCreated() && e.errorNumber() == EEXIST) continue;
                fileFailure(e, e.nothingCreated() ? std::string(kTextFileCreationFailed) + ": cannot create "
                                                  : std::string("Cannot write "));
                break;
            }
        }
    }
    if (!writer) {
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
            });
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
                outcome.file = path;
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
