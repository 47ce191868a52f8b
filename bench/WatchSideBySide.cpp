// SPDX-License-Identifier: GPL-3.0-or-later
// kx470-cli watch --once on a simulated bus with one full logger, then with three plugged in
// together, alternately (one, three, one, three, ...), with the protocol's real pauses: each
// whole run timed from the command's start to its exit, the files written to /dev/shm. Prints
// every run, the medians and their ratio; it judges nothing.
//
//   kx470-watch-bench [ROUNDS] [RECORDS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

#include "cli/CliApp.h"
#include "logger/PreciseSleep.h"
#include "sim/SimBus.h"
#include "sim/VirtualLogger.h"

namespace {

namespace fs = std::filesystem;

// One watch run with this many loggers of `records` each; the seconds it took, or a negative
// number when it did not write every file.
double RunWatch(int loggers, const std::vector<kx470::LogRecord>& records, const fs::path& folder) {
    auto bus = kx470::SimBus::Create();
    for (int i = 0; i < loggers; ++i) {
        auto logger = std::make_shared<kx470::VirtualLogger>(records, 0x0200);
        logger->SetTrafficLogging(false);
        bus->AddLogger(std::move(logger), "1-4." + std::to_string(i + 1));
    }
    std::ostringstream out, err;
    kx470::cli::CliContext context{
        out, err, [&] { return std::static_pointer_cast<kx470::IUsbBackend>(bus); }, {}, false, 1, [] { return 0; }};
    const auto start = std::chrono::steady_clock::now();
    const int exitCode = kx470::cli::RunCli({"watch", "--into", folder.string(), "--once", "--wait", "0"}, context);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto files = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
    if (exitCode != 0 || files != loggers) {
        std::fprintf(stderr, "watch with %d loggers: exit %d, %d files\n%s", loggers, exitCode, static_cast<int>(files),
                     err.str().c_str());
        return -1;
    }
    return seconds;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    const int count = argc > 2 ? std::atoi(argv[2]) : 65535;
    char pattern[] = "/dev/shm/kx470-watch-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = pattern;
    // As kx470-cli's main does; the download threads inherit it.
    kx470::ReduceTimerSlack();
    const auto records = kx470::VirtualLogger::GenerateRecords(count);

    std::vector<double> one, three;
    for (int round = 1; round <= rounds; ++round) {
        const double a = RunWatch(1, records, folder);
        const double b = RunWatch(3, records, folder);
        if (a < 0 || b < 0) return 1;
        one.push_back(a);
        three.push_back(b);
        std::printf("round %d: one logger %.3f s, three loggers %.3f s (%.4fx)\n", round, a, b, b / a);
        std::fflush(stdout);
    }
    fs::remove_all(folder);
    const double medianOne = Median(one);
    const double medianThree = Median(three);
    std::printf("records per logger         %d\n", count);
    std::printf("median, one logger         %.3f s\n", medianOne);
    std::printf("median, three loggers      %.3f s\n", medianThree);
    std::printf("three / one                %.4fx\n", medianThree / medianOne);
    return 0;
}
