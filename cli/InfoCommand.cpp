// SPDX-License-Identifier: GPL-3.0-or-later
#include <ostream>
#include <string>

#include "cli/CliFailures.h"
#include "cli/Commands.h"
#include "cli/LoggerSummary.h"
#include "download/DownloadProcedure.h"
#include "download/StatusTexts.h"

namespace kx470::cli {

// Connects to one logger, reads its record count and prints a summary as JSON or as lines of text.
// HeldByAnotherProgram is asked only after Connect has succeeded. A count that cannot be read does
// not suppress the summary: the rest is still printed, then the reason goes to the error stream
// and the exit code reports the failure.
int RunInfo(const CliOptions& options, CLoggerDevice& device, CliContext& context) {
    if (!device.Connect() || HeldByAnotherProgram(device)) return ReportConnectFailure(device, context);
    std::uint32_t replyLength = 0;
    const int count = ReadRecordCount(device, &replyLength);
    // A negative count marks failure; zero is a valid count and leaves this text empty.
    const std::string countFailure =
        count < 0 ? CountFailureText(device.LastTransferFailure(), replyLength) : std::string();

    if (options.json) {
        LoggerSummary summary{device.Location(), device.BcdDevice(), {}, {}};
        // Exactly one of records and error is set, so the other comes out as null in the JSON.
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

}  // namespace kx470::cli
