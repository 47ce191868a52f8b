// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliApp.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <ostream>
#include <optional>
#include <span>
#include <sstream>

#include <sys/stat.h>

#include "cli/CliOptions.h"
#include "cli/LoggerSummary.h"
#include "logger/AttachedLoggers.h"
#include "logfile/CsvWriter.h"
#include "download/DownloadProcedure.h"
#include "logger/PreciseSleep.h"
#include "cli/ProgressBar.h"
#include "sim/SimBus.h"
#include "download/StatusTexts.h"
#include "sim/VirtualLogger.h"
#include "cli/VirtualSource.h"
#include "kx470/Version.h"

namespace kx470::cli {
namespace {

const char kPermissionHint[] =
    "The logger is attached, but this user may not open it (permission denied).\n"
    "Install the udev rule that lets the logged-in user open it, then plug the logger in again:\n"
    "  sudo install -m 644 60-kx470.rules /etc/udev/rules.d/\n"
    "  sudo udevadm control --reload && sudo udevadm trigger\n"
    "(the rule ships in the package and in the source's packaging/ folder).\n";

std::shared_ptr<IUsbBackend> VirtualBus(std::vector<LogRecord> records) {
    auto logger = std::make_shared<VirtualLogger>(std::move(records));
    logger->SetTrafficLogging(false);
    return SimBus::WithLogger(std::move(logger));
}

// Resolves the logger source to a bus; a bad --virtual-from file is a usage error.
std::shared_ptr<IUsbBackend> MakeBackend(const LoggerSource& source, CliContext& context, std::string& error) {
    if (const auto* generated = std::get_if<GeneratedRecords>(&source)) {
        return VirtualBus(VirtualLogger::GenerateRecords(generated->count));
    }
    if (const auto* file = std::get_if<RecordsFromFile>(&source)) {
        auto loaded = LoadRawRecords(file->path);
        if (auto* failure = std::get_if<LoadError>(&loaded)) {
            error = failure->message;
            return nullptr;
        }
        return VirtualBus(std::get<std::vector<LogRecord>>(std::move(loaded)));
    }
    return context.usbBackend ? context.usbBackend() : MakeLibusbBackend();
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found && !ec;
}

// Another program holding the interface lets the search open the logger but not configure
// it, so the count fails; the reason is the connection's, and the user can do something about
// it.
bool HeldByAnotherProgram(const CLoggerDevice& device) {
    return device.IsConnected() && device.ConfigurationStatus() == USBIO_ERR_BUSY;
}

const char kNoLoggerFound[] = "no logger found on USB (is it plugged in and switched on?)";

int ReportConnectFailure(const CLoggerDevice& device, CliContext& context) {
    context.err << kTextConnectFailed;
    if (device.LastSearchStatus() == USBIO_ERR_NO_BACKEND) {
        context.err << ": the USB library could not start\n";
    } else if (HeldByAnotherProgram(device)) {
        context.err << ": the logger is in use by another program\n";
    } else if (device.NoLoggerAtPort()) {
        context.err << ": no logger at USB port " << device.PortPath() << " (kx470-cli list shows the attached ones)\n";
    } else if (device.LastSearchStatus() == USBIO_ERR_ACCESS_DENIED || device.LoggerListedButNotOpened()) {
        context.err << ": " << UsbStatusText(device.LastSearchStatus()) << "\n" << kPermissionHint;
    } else {
        context.err << ": " << kNoLoggerFound << "\n";
    }
    return kExitNoLogger;
}

// Why list could not reach a logger it saw listed, in a few words.
std::string WhyNotOpened(const CLoggerDevice& device) {
    const UsbStatus status = device.LastSearchStatus();
    std::string reason;
    if (HeldByAnotherProgram(device) || status == USBIO_ERR_BUSY) {
        reason = "in use by another program";
    } else if (status == USBIO_ERR_ACCESS_DENIED) {
        reason = "permission denied";
    } else if (device.NoLoggerAtPort() || status == USBIO_ERR_NO_DEVICE) {
        reason = "no longer attached";
    } else {
        reason = UsbStatusText(status);
    }
    return "cannot be opened: " + reason;
}

const char* PipeName(LoggerTransfer transfer) {
    switch (transfer) {
        case LoggerTransfer::CommandWrite: return "command pipe";
        case LoggerTransfer::ReplyRead: return "reply pipe";
        case LoggerTransfer::DataRead: return "data pipe";
        case LoggerTransfer::None: break;
    }
    return "logger's pipes";
}

std::string Hex(std::uint8_t value) {
    std::ostringstream text;
    text << "0x" << std::hex << std::setw(2) << std::setfill('0') << int{value};
    return text.str();
}

// Why a transfer failed, in the user's words: "no reply within 3 s on the data pipe".
std::string TransferFailureText(const TransferFailure& failure) {
    const std::string pipe = PipeName(failure.transfer);
    if (failure.duringBind) {
        return std::string("the logger's endpoint ") + Hex(failure.endpoint) +
               " could not be used: " + UsbStatusText(failure.status);
    }
    if (failure.status == USBIO_ERR_TIMEOUT) {
        const std::string seconds = std::to_string(kTransferTimeoutMs / 1000) + " s";
        if (failure.transfer == LoggerTransfer::CommandWrite)
            return "the logger took no command within " + seconds + " on the " + pipe;
        return "no reply within " + seconds + " on the " + pipe;
    }
    return std::string(UsbStatusText(failure.status)) + " on the " + pipe;
}

std::string CountFailureText(const TransferFailure& transfer, std::uint32_t replyLength) {
    if (transfer.transfer != LoggerTransfer::None) return TransferFailureText(transfer);
    return "the logger's reply was " + std::to_string(replyLength) + " bytes, too short for a count";
}

std::string BlockFailureText(const DownloadFailure& failure) {
    std::string reason = failure.transfer.transfer != LoggerTransfer::None
                             ? TransferFailureText(failure.transfer)
                             : "the data pipe brought " + std::to_string(failure.recordsReceived) + " of the " +
                                   std::to_string(failure.recordsNeeded) + " records needed";
    return reason + " (block " + std::to_string(failure.block) + " of " + std::to_string(failure.blocks) + ")";
}

// Whether path names the file that descriptor writes to (for instance /dev/stdout, or the
// file standard output was sent to).
bool IsSameFile(const std::string& path, int descriptor) {
    struct stat a {};
    struct stat b {};
    return ::stat(path.c_str(), &a) == 0 && ::fstat(descriptor, &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

// outError receives the system's reason when the message flushed before a reset cannot be
// written: by the end of the command it may be gone.
int RunDownload(const CliOptions& options, CLoggerDevice& device, CliContext& context, int& outError) {
    const bool toStdout = options.output == "-" || IsSameFile(options.output, context.csvOutDescriptor);
    // Messages never share a stream with the CSV.
    std::ostream& messages = toStdout ? context.err : context.out;
    const std::string& name = toStdout ? std::string("standard output") : options.output;
    const auto signalled = [&] { return context.pendingSignal ? context.pendingSignal() : 0; };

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
        context.err << "kx470-cli: stopped by " << SignalName(signal);
        if (!toStdout) context.err << "; " << options.output << " was left as it was";
        context.err << "\n";
        return kExitSignalBase + signal;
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
            context.err << "kx470-cli: stopped by " << SignalName(signal) << "; the logger was not reset\n";
            return kExitSignalBase + signal;
        }
        if (!ResetStorage(device)) {
            context.err << kTextResetFailed << "\n";
            return kExitResetFailed;
        }
        messages << kTextResetDone << "\n";
    }
    return kExitSuccess;
}

int RunInfo(const CliOptions& options, CLoggerDevice& device, CliContext& context) {
    if (!device.Connect() || HeldByAnotherProgram(device)) return ReportConnectFailure(device, context);
    std::uint32_t replyLength = 0;
    const int count = ReadRecordCount(device, &replyLength);
    const std::string countFailure =
        count < 0 ? CountFailureText(device.LastTransferFailure(), replyLength) : std::string();

    if (options.json) {
        LoggerSummary summary{device.Location(), device.BcdDevice(), {}, {}};
        if (count >= 0)
            summary.records = count;
        else
            summary.error = "record count not read: " + countFailure;
        context.out << SummaryJson(summary) << "\n";
    } else {
        const UsbDeviceLocation& location = device.Location();
        if (!location.portPath.empty()) {
            context.out << "USB port: " << location.portPath << " (bus " << location.bus << ", address "
                        << location.address << ")\n";
        }
        context.out << "bcdDevice: " << BcdText(device.BcdDevice()) << "\n"
                    << "Endpoint layout: " << EndpointLayoutText(device.BcdDevice()) << "\n";
        if (count >= 0) context.out << "Records: " << count << "\n";
    }
    if (count < 0) {
        context.err << kTextCountFailed << ": " << countFailure << "\n";
        return kExitReadFailed;
    }
    return kExitSuccess;
}

// Every logger on the bus, each opened on its own by its port path, so that one that cannot be
// opened hides none after it.
int RunList(const CliOptions& options, const std::shared_ptr<IUsbBackend>& backend, CliContext& context,
            int& outError) {
    std::vector<AttachedLogger> attached;
    if (ListAttachedLoggers(backend, attached) != USBIO_ERR_SUCCESS) {
        context.err << "kx470-cli: the USB library could not start\n";
        return kExitNoLogger;
    }
    if (attached.empty()) {
        // A script reading the JSON still gets a document: the empty list.
        if (options.json) context.out << "[]\n";
        context.err << "kx470-cli: " << kNoLoggerFound << "\n";
        return kExitNoLogger;
    }
    std::size_t portWidth = 0;
    for (const AttachedLogger& logger : attached) portWidth = std::max(portWidth, logger.location.portPath.size());

    const auto signalled = [&] { return context.pendingSignal ? context.pendingSignal() : 0; };
    bool permissionDenied = false;
    if (options.json) context.out << "[\n";
    for (std::size_t i = 0; i < attached.size(); ++i) {
        LoggerSummary summary{attached[i].location, attached[i].bcdDevice, {}, {}};
        CLoggerDevice device(backend);
        if (context.sleeper) device.SetSleeper(context.sleeper);
        device.SetStopRequest([&] { return signalled() != 0; });
        device.SetPortPath(summary.location.portPath);
        if (!device.Connect() || HeldByAnotherProgram(device)) {
            summary.error = WhyNotOpened(device);
            permissionDenied = permissionDenied || device.LastSearchStatus() == USBIO_ERR_ACCESS_DENIED;
        } else {
            std::uint32_t replyLength = 0;
            const int count = ReadRecordCount(device, &replyLength);
            if (count >= 0)
                summary.records = count;
            else
                summary.error = "record count not read: " + CountFailureText(device.LastTransferFailure(), replyLength);
        }
        // A logger that a signal cut short is not listed with a reason that is none.
        if (const int signal = signalled()) {
            context.err << "kx470-cli: stopped by " << SignalName(signal) << "\n";
            return kExitSignalBase + signal;
        }
        // A line as soon as each logger has answered.
        if (options.json)
            context.out << "  " << SummaryJson(summary) << (i + 1 < attached.size() ? ",\n" : "\n");
        else
            context.out << ListLine(summary, portWidth) << "\n";
        // The reason is known only now: the stream drops what it could not write, so a later
        // flush has nothing left to fail on.
        errno = 0;
        context.out.flush();
        if (!context.out && outError == 0) outError = errno;
    }
    if (options.json) context.out << "]\n";
    if (permissionDenied) context.err << kPermissionHint;
    return kExitSuccess;
}

int RunCommand(const std::vector<std::string>& args, CliContext& context, int& outError);

}  // namespace

int RunCli(const std::vector<std::string>& args, CliContext& context) {
    int error = 0;
    const int exitCode = RunCommand(args, context, error);
    // Output that never arrived is a failure, even when the command itself went well: a script
    // reading "N Records Written" or the record count must not take silence for an answer. A
    // stream left bad by an earlier failure is cleared so that whatever is still buffered gets
    // its own try.
    bool failed = !context.out;
    context.out.clear();
    errno = 0;
    context.out.flush();
    if (!context.out) {
        failed = true;
        if (error == 0) error = errno;
    }
    if (!failed) return exitCode;
    context.err << "kx470-cli: cannot write to standard output";
    if (error != 0) context.err << ": " << std::strerror(error);
    context.err << "\n";
    return exitCode == kExitSuccess ? kExitStdoutFailed : exitCode;
}

namespace {

int RunCommand(const std::vector<std::string>& args, CliContext& context, int& outError) {
    auto parsed = ParseCommandLine(args);
    if (auto* usage = std::get_if<UsageError>(&parsed)) {
        context.err << "kx470-cli: " << usage->message << "\n\n" << kUsageText;
        return kExitUsage;
    }
    const CliOptions& options = std::get<CliOptions>(parsed);
    if (options.command == Command::Help) {
        context.out << kUsageText;
        return kExitSuccess;
    }
    if (options.command == Command::Version) {
        context.out << "kx470-cli " << kVersion << "\n";
        return kExitSuccess;
    }

    std::string error;
    auto backend = MakeBackend(options.source, context, error);
    if (!backend) {
        context.err << "kx470-cli: " << error << "\n";
        return kExitUsage;
    }
    if (options.command == Command::List) return RunList(options, backend, context, outError);
    CLoggerDevice device(std::move(backend));
    if (context.sleeper) device.SetSleeper(context.sleeper);
    device.SetPortPath(options.device);

    return options.command == Command::Download ? RunDownload(options, device, context, outError)
                                                : RunInfo(options, device, context);
}

}  // namespace

}  // namespace kx470::cli
