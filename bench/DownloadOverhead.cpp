// SPDX-License-Identifier: GPL-3.0-or-later
// Timed runs of a full logger's download from the virtual logger with the protocol's real
// pauses: the download procedure in this process, against the sum of the pauses alone, with
// how far each pause overshoots its 30 ms; then the whole kx470-cli run (start, download, CSV
// file) with its peak memory.
// Prints the figures; it judges nothing.
//
//   kx470-download-bench [PATH-TO-kx470-cli] [RECORDS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "download/DownloadProcedure.h"
#include "logger/PreciseSleep.h"
#include "sim/SimBus.h"
#include "sim/VirtualLogger.h"

int main(int argc, char** argv) {
    const std::string cli = argc > 1 ? argv[1] : KX470_CLI_PATH;
    const int records = argc > 2 ? std::atoi(argv[2]) : 65535;
    const std::string output = "/dev/shm/kx470-download-bench.csv";
    const std::string virtualArg = "--virtual=" + std::to_string(records);

    // Every command is followed by a 30 ms pause: the two opening commands, then the four
    // address commands after each block.
    const int blocks = (records + 255) / 256;
    const double pausesSeconds = 0.030 * (2 + 4 * blocks);

    {
        auto logger = std::make_shared<kx470::VirtualLogger>(kx470::VirtualLogger::GenerateRecords(records));
        logger->SetTrafficLogging(false);
        kx470::CLoggerDevice device(kx470::SimBus::WithLogger(std::move(logger)));
        // The pause as kx470-cli takes it, each one timed.
        kx470::ReduceTimerSlack();
        std::vector<double> overshootUs;
        overshootUs.reserve(static_cast<std::size_t>(2 + 4 * blocks));
        device.SetSleeper([&](std::chrono::milliseconds pause) {
            const auto from = std::chrono::steady_clock::now();
            kx470::SleepUntil(from + pause);
            const auto slept = std::chrono::steady_clock::now() - from;
            overshootUs.push_back(std::chrono::duration<double, std::micro>(slept - pause).count());
        });
        const auto begin = std::chrono::steady_clock::now();
        const kx470::DownloadResult result = kx470::DownloadRecords(device);
        const double procedure = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (result.outcome != kx470::DownloadOutcome::Success) {
            std::fprintf(stderr, "the download procedure failed\n");
            return 1;
        }
        std::printf("records                    %d (%d blocks)\n", records, blocks);
        std::printf("sum of command pauses      %.3f s\n", pausesSeconds);
        std::printf("download procedure         %.3f s\n", procedure);
        std::printf("procedure / pauses         %.4fx\n", procedure / pausesSeconds);
        std::sort(overshootUs.begin(), overshootUs.end());
        const auto at = [&](double q) {
            return overshootUs[static_cast<std::size_t>(q * static_cast<double>(overshootUs.size() - 1))];
        };
        std::printf("pause overshoot            min %.0f us, median %.0f us, p99 %.0f us, max %.0f us (%zu pauses)\n",
                    overshootUs.front(), at(0.5), at(0.99), overshootUs.back(), overshootUs.size());
    }

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(cli.c_str(), cli.c_str(), "download", "--quiet", "--force", virtualArg.c_str(), output.c_str(),
                static_cast<char*>(nullptr));
        std::perror("exec");
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child) {
        std::perror("run");
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::unlink(output.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "kx470-cli failed (status %d)\n", status);
        return 1;
    }

    std::printf("kx470-cli whole run        %.3f s (%.4fx the pauses)\n", seconds, seconds / pausesSeconds);
    std::printf("kx470-cli peak memory      %.1f MB (max RSS)\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    std::printf("kx470-cli user+system CPU  %.3f s\n",
                static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6);
    return 0;
}
