// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A whole program run to its end, its standard output to /dev/null: wall time, processor time
// and peak memory (the child's maximum resident set size, from wait4), for the benchmarks that
// time whole kx470-cli runs.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kx470::bench {

struct WholeRun {
    double seconds = -1;  // negative: the run failed (or did not exit with 0)
    double peakMb = 0;
    double cpuSeconds = 0;
};

// Runs program with args; preload, when not empty, is preloaded (LD_PRELOAD). The run succeeds
// when the program exits with exitCode.
inline WholeRun RunWhole(const std::string& program, const std::vector<std::string>& args,
                         const std::string& preload = {}, int exitCode = 0) {
    WholeRun run;
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::fflush(stdout);  // or the child's copy of the buffer is written again
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        if (!preload.empty()) ::setenv("LD_PRELOAD", preload.c_str(), 1);
        if (std::freopen("/dev/null", "w", stdout) == nullptr) ::_exit(126);
        ::execv(program.c_str(), argv.data());
        std::perror("exec");
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child) {
        std::perror("run");
        return run;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != exitCode) {
        std::fprintf(stderr, "%s failed (status %d)\n", program.c_str(), status);
        return run;
    }
    run.seconds = seconds;
    run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return run;
}

}  // namespace kx470::bench
