// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliApp.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>
#include <variant>

#include "cli/CliOptions.h"
#include "cli/Commands.h"
#include "cli/ProfileLimits.h"
#include "cli/VirtualSource.h"
#include "kx470/Version.h"
#include "logfile/FileError.h"
#include "sim/SimBus.h"
#include "sim/VirtualLogger.h"
#include "usb/LibusbBackend.h"

namespace kx470::cli {
namespace {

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
    if (error != 0) context.err << ": " << SystemErrorText(error);
    context.err << "\n";
    return exitCode == kExitSuccess || exitCode == kExitLimitsFailed ? kExitStdoutFailed : exitCode;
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
        // Longer than a stream's buffer: a write that fails says why only now.
        errno = 0;
        context.out << kUsageText;
        if (!context.out) outError = errno;
        return kExitSuccess;
    }
    if (options.command == Command::Version) {
        context.out << "kx470-cli " << kVersion << "\n";
        return kExitSuccess;
    }

    // Touches no logger; its profile is of use without limits too.
    if (options.command == Command::Summary) return RunSummary(options, context, outError);

    std::string error;
    // A profile is read before anything else is touched: one that is refused costs no download
    // and stores nothing.
    std::optional<ProfileLimits> limits;
    if (!options.profile.empty()) {
        limits = LoadProfileLimits(options.profile, error);
        if (!limits) {
            context.err << "kx470-cli: " << error << "\n";
            return kExitUsage;
        }
    }
    const ProfileLimits* check = limits ? &*limits : nullptr;
#if KX470_DATABASE
    if (options.command == Command::Import) return RunImport(options, check, context);
#endif
    auto backend = MakeBackend(options.source, context, error);
    if (!backend) {
        context.err << "kx470-cli: " << error << "\n";
        return kExitUsage;
    }
    if (options.command == Command::List) return RunList(options, backend, context, outError);
    if (options.command == Command::Watch) return RunWatch(options, check, backend, context, outError);
    CLoggerDevice device(std::move(backend));
    if (context.sleeper) device.SetSleeper(context.sleeper);
    device.SetPortPath(options.device);

    return options.command == Command::Download ? RunDownload(options, check, device, context, outError)
                                                : RunInfo(options, device, context);
}

}  // namespace

}  // namespace kx470::cli
