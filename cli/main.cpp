// SPDX-License-Identifier: GPL-3.0-or-later
// kx470-cli: download a data logger's records to CSV from a script or a terminal.

#include <atomic>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/CliApp.h"
#include "logger/PreciseSleep.h"

namespace {

// Read by the download threads of watch too: an atomic, lock-free, so safe in the handler.
std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void NoteSignal(int signal) { g_signal.store(signal, std::memory_order_relaxed); }

// The download stops at the end of the transfer under way and cleans up after itself, so a
// termination signal only sets a flag. No SA_RESTART: a pause cut short notices it at once.
void CatchTerminationSignals() {
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
    // A reader of standard output that goes away (a pipe closed early) makes the write fail
    // with EPIPE, which is reported with exit code 7, instead of ending the program mid-way.
    ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    CatchTerminationSignals();
    kx470::ReduceTimerSlack();
    kx470::cli::CliContext context{std::cout,
                                   std::cerr,
                                   {},
                                   {},
                                   ::isatty(STDERR_FILENO) == 1,
                                   STDOUT_FILENO,
                                   [] { return g_signal.load(std::memory_order_relaxed); },
                                   ::isatty(STDOUT_FILENO) == 1};
    return kx470::cli::RunCli(args, context);
}
