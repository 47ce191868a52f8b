// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliFailures.h"

#include <csignal>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "download/StatusTexts.h"

namespace kx470::cli {

namespace {

// Turns a transfer into words that fit after "on the" in TransferFailureText. The switch has no
// default, so a compiler that warns about unhandled enumerators points here when LoggerTransfer
// grows; None leaves the switch and gets the general wording below.
const char* PipeName(LoggerTransfer transfer) {
    switch (transfer) {
        case LoggerTransfer::CommandWrite: return "command pipe";
        case LoggerTransfer::ReplyRead: return "reply pipe";
        case LoggerTransfer::DataRead: return "data pipe";
        case LoggerTransfer::None: break;
    }
    return "logger's pipes";
}

// The value goes through int because a stream prints an 8-bit integer as a character. Width and
// fill keep two digits, so 2 becomes "0x02" and 129 becomes "0x81".
std::string Hex(std::uint8_t value) {
    std::ostringstream text;
    text << "0x" << std::hex << std::setw(2) << std::setfill('0') << int{value};
    return text.str();
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
#if defined(SIGHUP)
        // SIGHUP is not defined on every platform, so its case is compiled in just where the macro
        // exists.
        case SIGHUP: return "SIGHUP";
#endif
        default: return "a signal";
    }
}

}  // namespace

const char kPermissionHint[] =
    "The logger is attached, but this user may not open it (permission denied).\n"
    "Install the udev rule that lets the logged-in user open it, then plug the logger in again:\n"
    "  sudo install -m 644 60-kx470.rules /etc/udev/rules.d/\n"
    "  sudo udevadm control --reload && sudo udevadm trigger\n"
    "(the rule ships in the package and in the source's packaging/ folder).\n";

const char kNoLoggerFound[] = "no logger found on USB (is it plugged in and switched on?)";

bool HeldByAnotherProgram(const CLoggerDevice& device) {
    return device.IsConnected() && device.ConfigurationStatus() == USBIO_ERR_BUSY;
}

namespace {

// Decides whether the udev hint is worth showing. The three exclusions are the cases
// ConnectFailureText tests before this one, so hint and message cannot contradict each other. A
// logger that was listed but not opened counts as well, even when the last search status is not
// "access denied".
bool NeedsPermission(const CLoggerDevice& device) {
    return device.LastSearchStatus() != USBIO_ERR_NO_BACKEND && !HeldByAnotherProgram(device) &&
           !device.NoLoggerAtPort() &&
           (device.LastSearchStatus() == USBIO_ERR_ACCESS_DENIED || device.LoggerListedButNotOpened());
}

}  // namespace

// The order of the tests decides the message when several conditions hold: a USB library that did
// not start comes first, and "no logger found" is what remains when nothing more exact applies.
std::string ConnectFailureText(const CLoggerDevice& device) {
    std::string text = kTextConnectFailed;
    if (device.LastSearchStatus() == USBIO_ERR_NO_BACKEND) {
        text += ": the USB library could not start";
    } else if (HeldByAnotherProgram(device)) {
        text += ": the logger is in use by another program";
    } else if (device.NoLoggerAtPort()) {
        text += ": no logger at USB port " + device.PortPath() + " (kx470-cli list shows the attached ones)";
    } else if (NeedsPermission(device)) {
        text += std::string(": ") + UsbStatusText(device.LastSearchStatus());
    } else {
        text += std::string(": ") + kNoLoggerFound;
    }
    return text;
}

int ReportConnectFailure(const CLoggerDevice& device, CliContext& context) {
    context.err << ConnectFailureText(device) << "\n";
    if (NeedsPermission(device)) context.err << kPermissionHint;
    return kExitNoLogger;
}

FailureReport DownloadFailureReport(const CLoggerDevice& device, const DownloadResult& result) {
    switch (result.outcome) {
        case DownloadOutcome::Success:
        case DownloadOutcome::Stopped: break;
        case DownloadOutcome::ConnectFailed:
            return {ConnectFailureText(device), kExitNoLogger, NeedsPermission(device) ? kPermissionHint : ""};
        case DownloadOutcome::CountFailed:
            // A logger held by another program passes the search and fails at the count, so it is
            // reported as a connection failure with exit code 3 instead of 4.
            if (HeldByAnotherProgram(device)) return {ConnectFailureText(device), kExitNoLogger};
            return {std::string(kTextCountFailed) + ": " +
                        CountFailureText(result.failure.transfer, result.failure.countReplyLength),
                    kExitReadFailed};
        case DownloadOutcome::BlockFailed:
            return {std::string(kTextBlockFailed) + ": " + BlockFailureText(result.failure), kExitReadFailed};
    }
    // Reached for Success and Stopped: the default report has no text and kExitSuccess, so a
    // caller must handle a stop itself.
    return {};
}

std::string WhyNotOpened(const CLoggerDevice& device) {
    const UsbStatus status = device.LastSearchStatus();
    std::string reason;
    // Busy is recognised in two places: on a connected device whose configuration was refused, and
    // in the search status itself.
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

std::string TransferFailureText(const TransferFailure& failure) {
    const std::string pipe = PipeName(failure.transfer);
    // A failure while binding is told by its endpoint number instead of a pipe. It is tested
    // before the timeout, whose wording speaks of a command or a reply.
    if (failure.duringBind) {
        return std::string("the logger's endpoint ") + Hex(failure.endpoint) +
               " could not be used: " + UsbStatusText(failure.status);
    }
    if (failure.status == USBIO_ERR_TIMEOUT) {
        // Whole seconds by integer division: 3000 ms reads "3 s", while 2500 ms would read "2 s".
        const std::string seconds = std::to_string(kTransferTimeoutMs / 1000) + " s";
        if (failure.transfer == LoggerTransfer::CommandWrite)
            return "the logger took no command within " + seconds + " on the " + pipe;
        return "no reply within " + seconds + " on the " + pipe;
    }
    return std::string(UsbStatusText(failure.status)) + " on the " + pipe;
}

std::string CountFailureText(const TransferFailure& transfer, std::uint32_t replyLength) {
    // With None no transfer failed: a reply did arrive, but it was too short to hold a count, so
    // its length is the reason given.
    if (transfer.transfer != LoggerTransfer::None) return TransferFailureText(transfer);
    return "the logger's reply was " + std::to_string(replyLength) + " bytes, too short for a count";
}

std::string BlockFailureText(const DownloadFailure& failure) {
    // Same rule as for the count: without a failed transfer, the reason is that fewer records came
    // than the block needed.
    std::string reason = failure.transfer.transfer != LoggerTransfer::None
                             ? TransferFailureText(failure.transfer)
                             : "the data pipe brought " + std::to_string(failure.recordsReceived) + " of the " +
                                   std::to_string(failure.recordsNeeded) + " records needed";
    return reason + " (block " + std::to_string(failure.block) + " of " + std::to_string(failure.blocks) + ")";
}

// An empty std::function throws when called, so a context without a signal source counts as "no
// signal".
int PendingSignal(const CliContext& context) { return context.pendingSignal ? context.pendingSignal() : 0; }

std::string StoppedByText(int signal) { return std::string("stopped by ") + SignalName(signal); }

int ReportStoppedBy(int signal, CliContext& context, std::string_view consequence) {
    context.err << "kx470-cli: " << StoppedByText(signal);
    if (!consequence.empty()) context.err << "; " << consequence;
    context.err << "\n";
    // SIGINT is 2, which gives 130, the code the usage text names for Ctrl+C.
    return kExitSignalBase + signal;
}

}  // namespace kx470::cli
