// The installed program itself: arguments in, exit code and output out.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exitCode;
    std::string out;
};

Outcome RunProgram(const std::string& arguments) {
    const std::string command = std::string(KX470_CLI_PATH) + " " + arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {-1, ""};
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(CliProgram, DownloadsFromTheVirtualLoggerWithRealPauses) {
    const fs::path output = fs::temp_directory_path() / ("kx470-cli-process-" + std::to_string(::getpid()) + ".csv");
    fs::remove(output);
    const Outcome run = RunProgram("download --quiet --virtual=300 " + output.string());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "300 Records Written\n");
    std::ifstream in(output, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = content.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    EXPECT_EQ(lines, 301u);
    fs::remove(output);
}

TEST(CliProgram, ExitCodesReachTheShell) {
    EXPECT_EQ(RunProgram("--version").exitCode, 0);
    EXPECT_EQ(RunProgram("frobnicate").exitCode, 1);
    EXPECT_EQ(RunProgram("download --virtual=2 /nonexistent-dir/x.csv").exitCode, 2);
}

}  // namespace
