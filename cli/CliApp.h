// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// kx470-cli as a function, so that tests can run it in-process on a simulated bus.

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "logger/LoggerDevice.h"
#include "usb/UsbBackend.h"

namespace kx470::cli {

enum ExitCode : int {
    kExitSuccess = 0,
    kExitUsage = 1,
    kExitOutputUnavailable = 2,
    kExitNoLogger = 3,
    kExitReadFailed = 4,
    kExitResetFailed = 5,
    kExitWriteFailed = 6,
    // Standard output could not be written (a full disk, a closed pipe): the command's own
    // messages were lost, though the command itself may have done its work.
    kExitStdoutFailed = 7,
    // download and watch --once with --profile: everything went well (the file is written, and
    // with --reset the logger cleared), but the records fail a limit of the profile. Any other
    // failure's code wins over it.
    kExitLimitsFailed = 8,
    // import: the database could not be reached, or refused to store.
    kExitDatabaseFailed = 9,
    // A termination signal stopped the command: 128 + the signal's number, as a shell reports it.
    kExitSignalBase = 128,
};

struct CliContext {
    std::ostream& out;
    std::ostream& err;
    // The bus the real logger is looked for on.
    std::function<std::shared_ptr<IUsbBackend>()> usbBackend;
    // The pause after each logger command; empty means a real pause.
    CLoggerDevice::Sleeper sleeper;
    // Whether err is a terminal, which is where a progress bar makes sense.
    bool errIsTerminal = false;
    // Where "-" as OUTPUT sends the CSV; OUTPUT naming the same file counts as "-" too.
    int csvOutDescriptor = 1;
    // The number of a termination signal that has arrived (SIGINT, SIGTERM, SIGHUP), or 0.
    std::function<int()> pendingSignal;
    // Whether out is a terminal, where watch picks out each download's outcome in colour.
    bool outIsTerminal = false;
    // watch: the clock its file names take the date and time from (empty: the system's), and
    // the least time between two progress lines of one download.
    std::function<std::chrono::system_clock::time_point()> wallClock{};
    std::chrono::milliseconds progressInterval{5000};
    // watch --database: how long after a failure of the database it is tried again (and at
    // once when a file comes).
    std::chrono::milliseconds storeRetry{10000};
};

// args excludes the program name. Returns the process's exit code.
int RunCli(const std::vector<std::string>& args, CliContext& context);

}  // namespace kx470::cli
