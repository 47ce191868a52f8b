// SPDX-License-Identifier: GPL-3.0-or-later
// The window programs started from a plain console, with no display at all: each says that a
// graphical session is needed and what to use instead, exits with 1, and Qt never gets to abort.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace kx470::test {
namespace {

struct Program {
    const char* name;
    const char* path;
    const char* instead;  // the second line of the message, after "NAME: "
};

// How a console without a session looks: the variables unset, or set but empty.
const char* const kNoDisplay[] = {
    "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM",
    "env DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM=",
};

struct Outcome {
    int exitCode;
    std::string err;
};

Outcome RunWithStderr(const std::string& command) {
    FILE* pipe = ::popen((command + " 2>&1 >/dev/null </dev/null").c_str(), "r");
    if (!pipe) return {-1, ""};
    std::string err;
    char buf[1024];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) err.append(buf, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err};
}

class NoDisplay : public ::testing::TestWithParam<Program> {};

TEST_P(NoDisplay, SaysASessionIsNeededAndExitsWith1) {
    const Program& program = GetParam();
    const std::string name = program.name;
    const std::string expected = name +
                                 ": cannot open a window: a graphical session is needed (DISPLAY and "
                                 "WAYLAND_DISPLAY are not set)\n" +
                                 name + ": " + program.instead + "\n";
    for (const char* environment : kNoDisplay) {
        const Outcome run = RunWithStderr(std::string(environment) + " " + program.path);
        EXPECT_EQ(run.exitCode, 1) << environment;
        EXPECT_EQ(run.err, expected) << environment;
    }
}

INSTANTIATE_TEST_SUITE_P(
    WindowPrograms, NoDisplay,
    ::testing::Values(Program{"kx470", KX470_PATH, "from a terminal use kx470-cli: kx470-cli download FILE.csv"},
                      Program{"kx470-demo", KX470_DEMO_PATH,
                              "from a terminal use kx470-cli: kx470-cli download --virtual FILE.csv"},
                      Program{"kx470-view", KX470_VIEW_PATH,
                              "for a picture without a display use --render: kx470-view --render OUT.png FILE.csv"}),
    [](const ::testing::TestParamInfo<Program>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (c == '-') c = '_';
        return name;
    });

}  // namespace
}  // namespace kx470::test
