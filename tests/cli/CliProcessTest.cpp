// SPDX-License-Identifier: GPL-3.0-or-later
// The installed program itself: arguments in, exit code and output out.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/WatchDownload.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CsvExpectations.h"
#include "tests/support/RunCommand.h"
#include "tests/support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

// Starts the program as a child process and checks what it leaves behind: exit code, the text on
// each output stream and the files in a folder. Simple runs go through a shell command whose
// output is read back. The CliProcess tests mostly spawn the program directly, so that they hold
// its own process id to signal and wait for, and send its streams to files in a scratch folder
// beside the output file. Such a test has to wait for the child with ExitCode before it reads
// those files, which are complete only then.
std::string ReadAll(const fs::path& path) { return kx470::test::ReadFileBytes(path.string()); }

using kx470::test::CommandResult;

// The program with these arguments; its standard output is read, its standard error dropped.
CommandResult RunProgram(const std::string& arguments) {
    return kx470::test::RunCommand(std::string(KX470_CLI_PATH) + " " + arguments + " 2>/dev/null");
}

TEST(CliProgram, DownloadsFromTheVirtualLoggerWithRealPauses) {
    const fs::path output = fs::temp_directory_path() / ("kx470-cli-process-" + std::to_string(::getpid()) + ".csv");
    // Without --force the program refuses to replace an existing file, so one left by an earlier
    // run with the same process id has to go first.
    fs::remove(output);
    const CommandResult run = RunProgram("download --quiet --virtual=300 " + output.string());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "300 Records Written\n");
    const std::string content = ReadAll(output);
    std::size_t lines = 0;
    // Stepping by 2 moves past the line end just found; 300 records and the header make 301 line
    // ends.
    for (std::size_t at = 0; (at = content.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    EXPECT_EQ(lines, 301u);
    fs::remove(output);
}

// A folder of its own for each test, so that leftovers can be seen.
class CliProcess : public ::testing::Test {
protected:
    // Starts the program with standard output sent to stdoutPath (by default a file in the folder)
    // and standard error to a file in the folder.
    pid_t Start(const std::vector<std::string>& arguments, const std::string& stdoutPath = {}) {
        std::vector<std::string> all = {KX470_CLI_PATH};
        all.insert(all.end(), arguments.begin(), arguments.end());
        const pid_t pid = kx470::test::StartProgram(all, stdoutPath.empty() ? (dir / "stdout").string() : stdoutPath,
                                                    (dir / "stderr").string());
        EXPECT_NE(pid, -1);
        return pid;
    }
    static int ExitCode(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::vector<std::string> Names() const { return kx470::test::NamesIn(dir); }
    kx470::test::ScratchDir scratch{"kx470-cli-proc"};
    const fs::path dir = scratch.path();
};

TEST_F(CliProcess, ASignalMidDownloadLeavesOutputIntactNoTemporaryFileAndNoReset) {
    const struct {
        int signal;
        // 128 plus the signal's number: 2, 15 and 1 give 130, 143 and 129.
        int exitCode;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        const fs::path output = dir / "out.csv";
        std::ofstream(output, std::ios::binary) << "earlier download";
        // 5,000 records: 20 blocks, well over two seconds of pauses.
        const pid_t pid = Start({"download", "--force", "--reset", "--quiet", "--virtual=5000", output.string()});
        // Meant to land in the middle of the download, after the program has started and well
        // before the pauses are over; a signal after the end would find a finished file.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        ASSERT_EQ(::kill(pid, c.signal), 0);
        EXPECT_EQ(ExitCode(pid), c.exitCode);
        EXPECT_EQ(ReadAll(output), "earlier download");
        // The full list of names, so a temporary file left behind would show.
        EXPECT_EQ(Names(), (std::vector<std::string>{"out.csv", "stderr", "stdout"}));
        EXPECT_EQ(ReadAll(dir / "stdout"), "") << "neither written nor reset";
        const std::string err = ReadAll(dir / "stderr");
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("was left as it was"), std::string::npos) << err;
    }
}

TEST_F(CliProcess, CsvOnStandardOutputAndMessagesOnStandardError) {
    // "-", and an OUTPUT that names the file standard output goes to.
    for (const std::string& output : {std::string("-"), (dir / "stdout").string()}) {
        SCOPED_TRACE(output);
        // --force is needed for the second case: the spawn has already created the stdout file
        // when the program looks at it.
        const pid_t pid = Start({"download", "--force", "--quiet", "--virtual=300", output});
        EXPECT_EQ(ExitCode(pid), 0);
        const std::string csv = ReadAll(dir / "stdout");
        EXPECT_EQ(csv.rfind("runtime,temperature,battery,", 0), 0u) << "the CSV starts with its header";
        std::size_t lines = 0;
        for (std::size_t at = 0; (at = csv.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
        EXPECT_EQ(lines, 301u);
        EXPECT_EQ(csv.find("Records Written"), std::string::npos);
        EXPECT_EQ(ReadAll(dir / "stderr"), "300 Records Written\n");
    }
}

TEST_F(CliProcess, AFullStandardOutputIsNoticedWithItsReason) {
    const fs::path output = dir / "out.csv";
    const std::vector<std::vector<std::string>> commands = {{"--help"},
                                                            {"info", "--virtual=5"},
                                                            {"list", "--virtual=5"},
                                                            {"download", "--quiet", "--virtual=5", output.string()}};
    for (const auto& arguments : commands) {
        SCOPED_TRACE(arguments[0]);
        // /dev/full opens like any file and fails every write with ENOSPC, the source of the text
        // "No space left on device".
        const pid_t pid = Start(arguments, "/dev/full");
        ASSERT_GT(pid, 0);
        EXPECT_EQ(ExitCode(pid), 7);
        EXPECT_EQ(ReadAll(dir / "stderr"), "kx470-cli: cannot write to standard output: No space left on device\n");
    }
    EXPECT_EQ(ReadAll(output).rfind("runtime,", 0), 0u) << "the file itself was written";
}

// watch's events read by a program that goes away at once: the closed pipe is a failed standard
// output (exit 7), not a signal that ends the program in the middle of its download.
TEST_F(CliProcess, WatchOutlivesAReaderThatGoesAway) {
    // head quits after one byte and so closes the pipe. A pipeline's own status is that of its
    // last command, and bash's PIPESTATUS gives the first one's.
    const CommandResult run = kx470::test::RunCommand(
        "bash -c '" + std::string(KX470_CLI_PATH) + " watch --into " + dir.string() +
        " --once --wait 0 --virtual=300 2>/dev/null | head -c 1 >/dev/null; echo ${PIPESTATUS[0]}'");
    EXPECT_EQ(run.output, "7\n");
    const std::vector<std::string> names = Names();
    ASSERT_EQ(names.size(), 1u) << "the file, and no temporary file";
    EXPECT_EQ(names[0].rfind("1-1_", 0), 0u) << names[0];
    EXPECT_EQ(ReadAll(dir / names[0]).rfind("runtime,", 0), 0u);
}

// "-" into a reader that goes away after one byte: the download failed (exit 7, the reason on
// standard error), not a SIGPIPE, and the logger is not reset.
TEST_F(CliProcess, DownloadToAPipeThatClosesEarlyExitsWithSevenAndNoReset) {
    const CommandResult run = kx470::test::RunCommand(
        "bash -c '" + std::string(KX470_CLI_PATH) + " download --reset --quiet --virtual=5000 - 2>" +
        (dir / "stderr").string() + " | head -c 1 >/dev/null; echo ${PIPESTATUS[0]}'");
    EXPECT_EQ(run.output, "7\n");
    EXPECT_EQ(ReadAll(dir / "stderr"), "kx470-cli: cannot write to standard output: Broken pipe\n");
}

// A termination signal ends watch within the time a transfer under way may take (3 s) and a
// margin, whatever stands at the names its files would take: pipes that would hold an open()
// forever. Its download under way leaves nothing behind.
TEST_F(CliProcess, WatchEndsSoonAfterASignalWithPipesPlantedAtItsNames) {
    const struct {
        int signal;
        int exitCode;
    } cases[] = {{SIGTERM, 143}, {SIGINT, 130}, {SIGHUP, 129}};
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        const fs::path into = dir / "into";
        fs::remove_all(into);
        fs::create_directory(into);
        // The names of the next few seconds, and their "-2".
        const auto now = std::chrono::system_clock::now();
        for (int second = -1; second <= 4; ++second) {
            for (const int n : {1, 2}) {
                const std::string name = kx470::cli::WatchFileName("1-1", now + std::chrono::seconds(second), n);
                ASSERT_EQ(::mkfifo((into / name).c_str(), 0666), 0);
            }
        }
        const std::vector<std::string> planted = kx470::test::NamesIn(into);
        // A full logger: half a minute of pauses, far longer than the bound below.
        const pid_t pid = Start({"watch", "--into", into.string(), "--virtual=65535"});
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (ReadAll(dir / "stdout").find("attached") == std::string::npos &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_NE(ReadAll(dir / "stdout").find("1-1 attached"), std::string::npos) << ReadAll(dir / "stderr");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(::kill(pid, c.signal), 0);
        const kx470::test::ProgramEnd end = kx470::test::WaitForEnd(pid, std::chrono::seconds(30));
        // 3.5 s and a generous margin for a loaded machine.
        EXPECT_LT(end.seconds, 10.0) << "watch held on after the signal";
        EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == c.exitCode) << "status " << end.status;
        EXPECT_EQ(kx470::test::NamesIn(into), planted) << "nothing written, no temporary file";
    }
    ::unsetenv("TZ");
    ::tzset();
}

TEST(CliProgram, ExitCodesReachTheShell) {
    EXPECT_EQ(RunProgram("--version").exitCode, 0);
    EXPECT_EQ(RunProgram("frobnicate").exitCode, 1);
    EXPECT_EQ(RunProgram("download --virtual=2 /nonexistent-dir/x.csv").exitCode, 2);
}

}  // namespace
