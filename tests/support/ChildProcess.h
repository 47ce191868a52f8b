// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A program run as a process of its own, its standard output and error into files, and its end
// waited for within a bound, for the tests of how soon a program ends after a signal.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kx470::test {

// args[0] is the program's path. -1 when it could not be started.
inline pid_t StartProgram(std::vector<std::string> args, const std::string& outPath, const std::string& errPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

struct ProgramEnd {
    bool ended = false;  // within the bound; else it was killed
    int status = 0;      // as waitpid gives it
    double seconds = 0;  // from the call
};

// Waits for pid to end, at most bound; a program still running then is killed (SIGKILL).
inline ProgramEnd WaitForEnd(pid_t pid, std::chrono::seconds bound) {
    const auto start = std::chrono::steady_clock::now();
    ProgramEnd end;
    pid_t done = 0;
    while ((done = ::waitpid(pid, &end.status, WNOHANG)) == 0 && std::chrono::steady_clock::now() - start < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    end.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    end.ended = done == pid;
    if (!end.ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &end.status, 0);
    }
    return end;
}

}  // namespace kx470::test
