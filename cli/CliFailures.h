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

// Says why the logger could not be connected; returns kExitNoLogger.
int ReportConnectFailure(const CLoggerDevice& device, CliContext& context);

// Why list could not reach a logger it saw listed, in a few words: "cannot be opened: ...".
std::string WhyNotOpened(const CLoggerDevice& device);

// Why a transfer failed, in the user's words: "no reply within 3 s on the data pipe".
std::string TransferFailureText(const TransferFailure& failure);
std::string CountFailureText(const TransferFailure& transfer, std::uint32_t replyLength);
std::string BlockFailureText(const DownloadFailure& failure);

// The termination signal that has arrived (SIGINT, SIGTERM, SIGHUP), or 0.
int PendingSignal(const CliContext& context);

// Says that signal stopped the command ("kx470-cli: stopped by SIGINT" and, when given, what
// became of things: "the logger was not reset"); returns the exit code, 128 + the signal.
int ReportStoppedBy(int signal, CliContext& context, std::string_view consequence = {});

}  // namespace kx470::cli
