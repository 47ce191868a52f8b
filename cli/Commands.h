// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands of kx470-cli, one file each; RunCli (CliApp.cpp) parses the command line,
// picks the logger's bus and hands over to one of them.

#include <memory>

#include "cli/CliApp.h"
#include "cli/CliOptions.h"
#include "cli/ProfileLimits.h"
#include "logger/LoggerDevice.h"
#include "usb/UsbBackend.h"

namespace kx470::cli {

// download: the records into OUTPUT (or standard output), checked against limits when given
// (--profile), then --reset. outError receives the system's reason when the message flushed
// before a reset cannot be written: by the end of the command it may be gone.
int RunDownload(const CliOptions& options, const ProfileLimits* limits, CLoggerDevice& device, CliContext& context,
                int& outError);

// info: where the logger is, its release and endpoint layout, its record count.
int RunInfo(const CliOptions& options, CLoggerDevice& device, CliContext& context);

// list: every logger on the bus, each opened on its own by its port path, so that one that
// cannot be opened hides none after it. outError as for RunDownload.
int RunList(const CliOptions& options, const std::shared_ptr<IUsbBackend>& backend, CliContext& context, int& outError);

// watch: every logger plugged in (and every one attached already) downloaded into a file of
// its own in --into's folder, several side by side, each file checked against limits when
// given, and stored in --database's database once on disk (never holding a download up),
// until a signal; with --once, those that come within the wait. outError as for RunDownload.
int RunWatch(const CliOptions& options, const ProfileLimits* limits, const std::shared_ptr<IUsbBackend>& backend,
             CliContext& context, int& outError);

// summary: a row for each file of the set named (each FILE, each log file of each DIR), as a
// table, CSV or JSON; with --profile its time base and the verdict of its limits. outError as
// for RunDownload.
int RunSummary(const CliOptions& options, CliContext& context, int& outError);

// import: each FILE, and each log file of each DIR, into the database of --database, those not
// stored yet, each new one with the verdict of limits when given (--profile). Only in a build
// with the database (KX470_DATABASE).
int RunImport(const CliOptions& options, const ProfileLimits* limits, CliContext& context);

}  // namespace kx470::cli
