// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>

#include <sys/stat.h>

#include "cli/CliFailures.h"
#include "cli/Commands.h"
#include "cli/ProgressBar.h"
#include "download/DownloadProcedure.h"
#include "download/StatusTexts.h"
#include "logfile/CsvWriter.h"
#include "logger/PreciseSleep.h"

namespace kx470::cli {
namespace {

bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found && !ec;
}

// Whether path names the file that descriptor writes to (for instance /dev/stdout, or the
// file standard output was sent to).
bool IsSameFile(const std::string& path, int descriptor) {
    struct stat a {};
    struct stat b {};
    return ::stat(path.c_str(), &a) == 0 && ::fstat(descriptor, &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

}  // namespace

int RunDownload(const CliOptions& options, CLoggerDevice& device, CliContext& context, int& outError) {
    const bool toStdout = options.output == "-" || IsSameFile(options.output, context.csvOutDescriptor);
    // Messages never share a stream with the CSV.
    std::ostream& messages = toStdout ? context.err : context.out;
    const std::string& name = toStdout ? std::string("standard output") : options.output;
    const auto signalled = [&] { return PendingSignal(context); };

    // Refused before the logger is touched, so that nothing is read for nothing.
    if (!toStdout && !options.force && Exists(options.output)) {
        context.err << options.output << " exists; give --force to replace it\n";
        return kExitOutputUnavailable;
    }
    // The file is created first: an OUTPUT that cannot be written is found out at once, with no
    // word to the logger. Until the download is complete it is a temporary file beside OUTPUT.
    std::optional<CsvFileWriter> writer;
    try {
        if (toStdout) {
            writer.emplace(context.csvOutDescriptor, name);
        } else {
            writer.emplace(options.output, options.force);
        }
    } catch (const FileError& e) {
        if (!e.nothingCreated()) {
            // Created, but not even the header could be written (a full device).
            context.err << "Cannot write " << e.path() << ": " << e.reason() << "\n";
            return kExitWriteFailed;
        }
        if (e.errorNumber() == EEXIST) {
            context.err << options.output << " exists; give --force to replace it\n";
        } else {
            context.err << kTextFileCreationFailed << ": cannot create " << e.path() << ": " << e.reason() << "\n";
        }
        return kExitOutputUnavailable;
    }

    // Each block's lines are written in the pause that follows the block, so writing costs the
    // download no time; only one block is held.
    std::array<LogRecord, kRecordsPerBlock> pending;
    std::size_t pendingCount = 0;
    std::optional<FileError> writeError;
    const auto flush = [&] {
        if (pendingCount == 0) return;
        try {
            if (!writeError) writer->Append(std::span<const LogRecord>(pending.data(), pendingCount));
        } catch (const FileError& e) {
            writeError = e;
        }
        pendingCount = 0;
    };
    const auto stopRequested = [&] { return writeError.has_value() || signalled() != 0; };
    device.SetStopRequest(stopRequested);
    device.SetSleeper([&](std::chrono::milliseconds pause) {
        const auto deadline = std::chrono::steady_clock::now() + pause;
        flush();
        if (context.sleeper) {
            context.sleeper(pause);
        } else if (!stopRequested()) {
            SleepUntil(deadline, [&] { return signalled() != 0; });
        }
    });

    ProgressBar bar(context.err);
    const bool showProgress = context.errIsTerminal && !options.quiet;
    const DownloadResult result = StreamRecords(
        device,
        [&](std::span<const LogRecord> block, int) {
            std::copy(block.begin(), block.end(), pending.begin());
            pendingCount = block.size();
        },
        [&](int done, int total) {
            if (showProgress) bar.Update(done, total);
        },
        stopRequested);
    flush();
    bar.Finish();

    // A signal ends the command wherever it is, before the file takes OUTPUT's place and
    // before any reset.
    if (const int signal = signalled()) {
        writer.reset();
        return ReportStoppedBy(signal, context, toStdout ? std::string() : options.output + " was left as it was");
    }
    switch (result.outcome) {
        case DownloadOutcome::Success:
        case DownloadOutcome::Stopped: break;
        case DownloadOutcome::ConnectFailed: return ReportConnectFailure(device, context);
        case DownloadOutcome::CountFailed:
            if (HeldByAnotherProgram(device)) return ReportConnectFailure(device, context);
            context.err << DownloadFailureText(result.outcome) << ": "
                        << CountFailureText(result.failure.transfer, result.failure.countReplyLength) << "\n";
            return kExitReadFailed;
        case DownloadOutcome::BlockFailed:
            context.err << DownloadFailureText(result.outcome) << ": " << BlockFailureText(result.failure) << "\n";
            return kExitReadFailed;
    }

    try {
        if (writeError) throw *writeError;
        writer->Commit();
    } catch (const FileError& e) {
        if (e.step() == FileStep::Replace && e.errorNumber() == EEXIST) {
            context.err << options.output << " appeared while the logger was read; give --force to replace it\n";
            return kExitOutputUnavailable;
        }
        context.err << "Cannot write " << e.path() << ": " << e.reason() << "\n";
        return kExitWriteFailed;
    }
    errno = 0;
    messages << RecordsWrittenText(result.count) << "\n" << std::flush;
    if (!messages && outError == 0) outError = errno;

    // Only now, with every record on disk, may the logger's own copy go.
    if (options.reset) {
        if (const int signal = signalled()) {
            return ReportStoppedBy(signal, context, "the logger was not reset");
        }
        if (!ResetStorage(device)) {
            context.err << kTextResetFailed << "\n";
            return kExitResetFailed;
        }
        messages << kTextResetDone << "\n";
    }
    return kExitSuccess;
}

}  // namespace kx470::cli
