// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A shell command run to its end: its exit code and what it wrote to standard output (the
// command line's own redirections decide which stream that is).

#include <string>

#include <stdio.h>
#include <sys/wait.h>

namespace kx470::test {

struct CommandResult {
    int exitCode;  // -1 when it could not be run or did not exit normally
    std::string output;
};

inline CommandResult RunCommand(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {-1, ""};
    std::string output;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

}  // namespace kx470::test
