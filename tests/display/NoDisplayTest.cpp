// SPDX-License-Identifier: GPL-3.0-or-later
// The window programs started from a plain console, with no display at all: each says that a
// graphical session is needed and what to use instead, exits with 1, and Qt never gets to abort.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/RunCommand.h"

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

class NoDisplay : public ::testing::TestWithParam<Program> {};

TEST_P(NoDisplay, SaysASessionIsNeededAndExitsWith1) {
    const Program& program = GetParam();
    const std::string name = program.name;
    const std::string expected = name +
                                 ": cannot open a window: a graphical session is needed (DISPLAY and "
                                 "WAYLAND_DISPLAY are not set)\n" +
                                 name + ": " + program.instead + "\n";
    for (const char* environment : kNoDisplay) {
        // Standard error is what is read; standard output is dropped.
        const CommandResult run =
            RunCommand(std::string(environment) + " " + program.path + " 2>&1 >/dev/null </dev/null");
        EXPECT_EQ(run.exitCode, 1) << environment;
        EXPECT_EQ(run.output, expected) << environment;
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
