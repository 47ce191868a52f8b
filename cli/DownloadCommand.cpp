// SPDX-License-Identifier: GPL-3.0-or-later
#include <cerrno>
#include <chrono>
#include <optional>
#include <ostream>

#include <sys/stat.h>

#include "cli/CliFailures.h"
#include "cli/Commands.h"
#include "cli/ProgressBar.h"
#include "download/DownloadProcedure.h"
#include "download/FileDownload.h"
#include "download/StatusTexts.h"
#include "logfile/CsvWriter.h"
#include "measure/Verdict.h"

#if defined(_WIN32)
#include "logfile/WindowsFiles.h"
#endif

namespace kx470::cli {
namespace {

// Whether path names the file that descriptor writes to (for instance /dev/stdout, or the
// file standard output was sent to).
bool IsSameFile(const std::string& path, int descriptor) {
#if defined(_WIN32)
    // msvcrt's stat has no inode numbers: the volume and the file index tell instead.
    return IsSameFileAs(path, descriptor);
#else
    struct stat a {};
    struct stat b {};
    return ::stat(path.c_str(), &a) == 0 && ::fstat(descriptor, &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
#endif
}

}  // namespace

int RunDownload(const CliOptions& options, const ProfileLimits* limits, CLoggerDevice& device, CliContext& context,
                int& outError) {
    const bool toStdout = options.output == "-" || IsSameFile(options.output, context.csvOutDescriptor);
    // Messages never share a stream with the CSV.
    std::ostream& messages = toStdout ? context.err : context.out;
    const std::string& name = toStdout ? std::string("standard output") : options.output;
    const auto signalled = [&] { return PendingSignal(context); };

    // With "-" the CSV is the download itself: standard output that cannot take it fails the
    // download, and the logger is not reset.
    const auto stdoutFailed = [&](const FileError& e) {
        context.err << "kx470-cli: cannot write to standard output: " << e.reason() << "\n";
        return kExitStdoutFailed;
    };
    // The file is created first: an OUTPUT that cannot be written, or that exists without
    // --force, is found out at once, with no word to the logger. Until the download is complete
    // it is a file without a name in OUTPUT's folder.
    std::optional<CsvFileWriter> writer;
    try {
        if (toStdout) {
            writer.emplace(context.csvOutDescriptor, name);
        } else {
            writer.emplace(options.output, options.force);
        }
    } catch (const FileError& e) {
        if (!e.nothingCreated()) {
            // Created, but not even the header could be written (a full device, a closed pipe).
            if (toStdout) return stdoutFailed(e);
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
    PauseRest rest;
    if (context.sleeper)
        rest = [&](std::chrono::milliseconds pause, std::chrono::steady_clock::time_point) { context.sleeper(pause); };
    ProgressBar bar(context.err);
    const bool showProgress = context.errIsTerminal && !options.quiet;
    RecordsToCheck records(limits);
    const FileDownloadResult streamed = StreamRecordsToFile(
        device, *writer, [&] { return signalled() != 0; }, rest,
        [&](int done, int total) {
            if (showProgress) bar.Update(done, total);
        },
        {}, records.Keeper());
    const DownloadResult& result = streamed.download;
    const std::optional<FileError>& writeError = streamed.writeError;
    bar.Finish();

    // A signal ends the command wherever it is, before the file takes OUTPUT's place and
    // before any reset.
    if (const int signal = signalled()) {
        writer.reset();
        return ReportStoppedBy(signal, context, toStdout ? std::string() : options.output + " was left as it was");
    }
    if (result.outcome == DownloadOutcome::ConnectFailed ||
        (result.outcome == DownloadOutcome::CountFailed && HeldByAnotherProgram(device)))
        return ReportConnectFailure(device, context);
    if (const FailureReport failure = DownloadFailureReport(device, result); failure.exitCode != kExitSuccess) {
        context.err << failure.text << "\n";
        return failure.exitCode;
    }

    try {
        if (writeError) throw *writeError;
        writer->Commit();
    } catch (const FileError& e) {
        if (toStdout) return stdoutFailed(e);
        if (e.step() == FileStep::Replace && e.errorNumber() == EEXIST) {
            context.err << options.output << " appeared while the logger was read; give --force to replace it\n";
            return kExitOutputUnavailable;
        }
        context.err << "Cannot write " << e.path() << ": " << e.reason() << "\n";
        return kExitWriteFailed;
    }
    // A limit that fails changes nothing of what follows: the file is what the logger held, and
    // the logger may be cleared of it.
    bool limitsFailed = false;
    errno = 0;
    messages << RecordsWrittenText(result.count) << "\n";
    if (const std::optional<measure::LimitCheck> check = records.Check()) {
        limitsFailed = !check->Pass();
        messages << measure::LimitsEventText(*check) << "\n";
    }
    messages << std::flush;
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
    return limitsFailed ? kExitLimitsFailed : kExitSuccess;
}

}  // namespace kx470::cli
