// SPDX-License-Identifier: GPL-3.0-or-later
// kx470-cli's entry on Windows: the arguments as UTF-8 from the wide-character command line,
// standard output and error in binary mode (the CSV's CR LF stays CR LF), UTF-8 on the console,
// and the console's control events for the termination signals of the POSIX build.

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "cli/CliApp.h"
#include "logfile/ReplacingFile.h"
#include "logfile/WindowsFiles.h"
#include "logger/PreciseSleep.h"

namespace {

std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);
// Set once the command is over and its temporary file gone.
HANDLE g_finished = nullptr;

// download and watch end within 3.5 s of a stop (a USB transfer under way may wait for its 3 s
// time-out; nothing else holds them longer), and Windows ends a process 5 s after its console
// was closed: the wait lies between.
constexpr DWORD kCloseWaitMilliseconds = 4500;

// Runs on a thread of its own. Ctrl+C and Ctrl+Break stop the command as SIGINT does on Linux.
// Closing the console window, logging off and shutting down end the process as soon as this
// returns: it waits until the download has stopped at the end of its transfer and removed its
// temporary file. Then the file writer's handler, installed before this one, removes what may
// be left, and the system's ends the process.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT: g_signal.store(SIGINT, std::memory_order_relaxed); return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            g_signal.store(SIGTERM, std::memory_order_relaxed);
            if (g_finished != nullptr) ::WaitForSingleObject(g_finished, kCloseWaitMilliseconds);
            return FALSE;
        default: return FALSE;
    }
}

// The console shows the messages' UTF-8 names as they are, and gets its own code page back.
class Utf8Console {
public:
    Utf8Console() : m_previous(::GetConsoleOutputCP()) {
        if (m_previous != 0) ::SetConsoleOutputCP(CP_UTF8);
    }
    ~Utf8Console() {
        if (m_previous != 0) ::SetConsoleOutputCP(m_previous);
    }
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    UINT m_previous;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(kx470::ToUtf8(argv[i]));
    ::_setmode(_fileno(stdout), _O_BINARY);
    ::_setmode(_fileno(stderr), _O_BINARY);
    const Utf8Console console;
    g_finished = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Handlers are asked last first: this program's, then the writer's.
    kx470::RemoveTemporaryFilesOnTerminationSignals();
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    kx470::ReduceTimerSlack();
    kx470::cli::CliContext context{std::cout,
                                   std::cerr,
                                   {},
                                   {},
                                   ::_isatty(_fileno(stderr)) != 0,
                                   _fileno(stdout),
                                   [] { return g_signal.load(std::memory_order_relaxed); },
                                   ::_isatty(_fileno(stdout)) != 0};
    const int exitCode = kx470::cli::RunCli(args, context);
    std::cerr.flush();
    if (g_finished != nullptr) ::SetEvent(g_finished);
    return exitCode;
}
