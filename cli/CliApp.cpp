#include "CliApp.h"

#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "CliOptions.h"
#include "CsvWriter.h"
#include "DownloadProcedure.h"
#include "ProgressBar.h"
#include "SimBus.h"
#include "StatusTexts.h"
#include "VirtualLogger.h"
#include "VirtualSource.h"

namespace kx470::cli {
namespace {

const char kVersionText[] = "kx470-cli 1.0.0.1\n";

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

int ReportConnectFailure(const CLoggerDevice& device, CliContext& context) {
    context.err << kTextConnectFailed;
    if (device.LastSearchStatus() == USBIO_ERR_ACCESS_DENIED || device.LoggerListedButNotOpened()) {
        context.err << ": " << UsbStatusText(device.LastSearchStatus()) << "\n" << kPermissionHint;
    } else {
        context.err << ": no logger found on USB (is it plugged in and switched on?)\n";
    }
    return kExitNoLogger;
}

int RunDownload(const CliOptions& options, CLoggerDevice& device, CliContext& context) {
    // Refused before the logger is touched, so that nothing is read for nothing.
    if (!options.force && Exists(options.output)) {
        context.err << options.output << " exists; give --force to replace it\n";
        return kExitOutputUnavailable;
    }

    ProgressBar bar(context.err);
    const bool showProgress = context.errIsTerminal && !options.quiet;
    DownloadResult result;
    try {
        result = DownloadRecords(device, [&](int done, int total) {
            if (showProgress) bar.Update(done, total);
        });
    } catch (const std::bad_alloc&) {
        bar.Finish();
        context.err << kTextBlockFailed << ": not enough memory for the records\n";
        return kExitReadFailed;
    }
    bar.Finish();

    switch (result.outcome) {
        case DownloadOutcome::Success: break;
        case DownloadOutcome::ConnectFailed: return ReportConnectFailure(device, context);
        case DownloadOutcome::CountFailed:
        case DownloadOutcome::BlockFailed:
            context.err << DownloadFailureText(result.outcome) << "\n";
            return kExitReadFailed;
    }

    // Checked again: the file may have appeared while the logger was read.
    if (!options.force && Exists(options.output)) {
        context.err << options.output << " exists; give --force to replace it\n";
        return kExitOutputUnavailable;
    }
    try {
        if (!WriteCsvFile(options.output, result.records.get(), result.count)) {
            context.err << kTextFileCreationFailed << ": cannot create " << options.output << "\n";
            return kExitOutputUnavailable;
        }
    } catch (const FileError& e) {
        context.err << "Cannot write " << e.path() << ": " << e.reason() << "\n";
        return kExitWriteFailed;
    }
    context.out << RecordsWrittenText(result.count) << "\n" << std::flush;

    // Only now, with every record on disk, may the logger's own copy go.
    if (options.reset) {
        if (!ResetStorage(device)) {
            context.err << kTextResetFailed << "\n";
            return kExitResetFailed;
        }
        context.out << kTextResetDone << "\n";
    }
    return kExitSuccess;
}

int RunInfo(CLoggerDevice& device, CliContext& context) {
    if (!device.Connect()) return ReportConnectFailure(device, context);
    const int count = ReadRecordCount(device);

    std::ostringstream text;
    text << "bcdDevice: 0x" << std::hex << std::setw(4) << std::setfill('0') << device.BcdDevice() << std::dec << "\n";
    if (device.IsTwoPipeLayout()) {
        text << "Endpoint layout: two pipes (commands OUT 0x06, replies and data IN 0x85)\n";
    } else {
        text << "Endpoint layout: four pipes (commands OUT 0x02, replies IN 0x86, data IN 0x88, data OUT 0x04)\n";
    }
    context.out << text.str();
    if (count < 0) {
        context.err << kTextCountFailed << "\n";
        return kExitReadFailed;
    }
    context.out << "Records: " << count << "\n";
    return kExitSuccess;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, CliContext& context) {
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
        context.out << kVersionText;
        return kExitSuccess;
    }

    std::string error;
    auto backend = MakeBackend(options.source, context, error);
    if (!backend) {
        context.err << "kx470-cli: " << error << "\n";
        return kExitUsage;
    }
    CLoggerDevice device(std::move(backend));
    if (context.sleeper) device.SetSleeper(context.sleeper);

    return options.command == Command::Download ? RunDownload(options, device, context) : RunInfo(device, context);
}

}  // namespace kx470::cli
