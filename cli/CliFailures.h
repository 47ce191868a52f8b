// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What kx470-cli says when something fails, worded in one place for every command: the
// connection, the transfers, a termination signal.

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/CliApp.h"
#include "download/DownloadProcedure.h"
#include "logger/LoggerDevice.h"

namespace kx470::cli {

// How to let the logged-in user open the logger, for a "permission denied".
extern const char kPermissionHint[];

extern const char kNoLoggerFound[];

// Another program holding the interface lets the search open the logger but not configure
// it, so the count fails; the reason is the connection's, and the user can do something about
// it.
bool HeldByAnotherProgram(const CLoggerDevice& device);

// Why the logger could not be connected, as one line without its end: "Failed to connect to
// device: the logger is in use by another program".
std::string ConnectFailureText(const CLoggerDevice& device);

// Says why the logger could not be connected, with the udev rule when permission was denied;
// returns kExitNoLogger.
int ReportConnectFailure(const CLoggerDevice& device, CliContext& context);

// A failure as download words it, one line without its end, and the exit code it gives.
struct FailureReport {
    std::string text;
    int exitCode = kExitSuccess;
    // What the user can do about it, when there is something: the udev rule for a logger this
    // user may not open.
    std::string hint{};
};

// Why a download that did not succeed failed: the connection (kExitNoLogger, a logger held by
// another program included), the count or a block (kExitReadFailed). kExitSuccess and no text
// for a download that succeeded or was stopped.
FailureReport DownloadFailureReport(const CLoggerDevice& device, const DownloadResult& result);

// Why list could not reach a logger it saw listed, in a few words: "cannot be opened: ...".
std::string WhyNotOpened(const CLoggerDevice& device);

// Why a transfer failed, in the user's words: "no reply within 3 s on the data pipe".
std::string TransferFailureText(const TransferFailure& failure);
std::string CountFailureText(const TransferFailure& transfer, std::uint32_t replyLength);
std::string BlockFailureText(const DownloadFailure& failure);

// The termination signal that has arrived (SIGINT, SIGTERM, SIGHUP), or 0.
int PendingSignal(const CliContext& context);

// "stopped by SIGINT"
std::string StoppedByText(int signal);

// Says that signal stopped the command ("kx470-cli: stopped by SIGINT" and, when given, what
// became of things: "the logger was not reset"); returns the exit code, 128 + the signal.
int ReportStoppedBy(int signal, CliContext& context, std::string_view consequence = {});

}  // namespace kx470::cli
