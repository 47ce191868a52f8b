// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cerrno>
#include <ostream>
#include <vector>

#include "cli/CliFailures.h"
#include "cli/Commands.h"
#include "cli/LoggerSummary.h"
#include "download/DownloadProcedure.h"
#include "logger/AttachedLoggers.h"

namespace kx470::cli {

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

    const auto signalled = [&] { return PendingSignal(context); };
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
            return ReportStoppedBy(signal, context);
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

}  // namespace kx470::cli
