// SPDX-License-Identifier: GPL-3.0-or-later
// Timed runs of a full logger's download from the virtual logger with the protocol's real
// pauses: the download procedure in this process, against the sum of the pauses alone, with
// how far each pause overshoots its 30 ms; then whole kx470-cli runs (start, download, CSV file
// on disk, synced) with their peak memory, taking turns: as built, and the same build with the
// early write-out of the file's blocks off (sync_file_range made a no-op by a preloaded
// library), so that only the final fsync writes the file.
// Prints the figures; it judges nothing.
//
//   kx470-download-bench [ROUNDS] [FOLDER] [RECORDS]
//
// ROUNDS pairs of whole runs (default 3), the file written into FOLDER (default /var/tmp: a
// disk, where a file's sync costs what it costs).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/WholeRun.h"
#include "download/DownloadProcedure.h"
#include "logger/PreciseSleep.h"
#include "sim/SimBus.h"
#include "sim/VirtualLogger.h"

namespace {

using kx470::bench::WholeRun;

// One kx470-cli download into output, with the library preload preloaded when not empty.
WholeRun RunCli(const std::string& cli, const std::string& virtualArg, const std::string& output,
                const std::string& preload) {
    // "N Records Written" goes to /dev/null.
    const WholeRun run = kx470::bench::RunWhole(cli, {"download", "--quiet", "--force", virtualArg, output}, preload);
    ::unlink(output.c_str());
    return run;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    const std::string folder = argc > 2 ? argv[2] : "/var/tmp";
    const int records = argc > 3 ? std::atoi(argv[3]) : 65535;
    const std::string cli = KX470_CLI_PATH;
    const std::string output = folder + "/kx470-download-bench.csv";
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

    // Whole runs, taking turns: as built, then with the write-out off.
    std::vector<double> with, without, ratios, peakWith, peakWithout;
    std::printf("whole kx470-cli runs into %s, taking turns (seconds, times the pauses, peak memory, CPU):\n",
                folder.c_str());
    for (int round = 1; round <= rounds; ++round) {
        const WholeRun a = RunCli(cli, virtualArg, output, "");
        const WholeRun b = RunCli(cli, virtualArg, output, KX470_NO_WRITEOUT_PATH);
        if (a.seconds < 0 || b.seconds < 0) return 1;
        std::printf(
            "  round %d: write-out %.3f s (%.4fx) %.1f MB %.3f s CPU | off %.3f s (%.4fx) %.1f MB %.3f s CPU"
            " | ratio %.4f\n",
            round, a.seconds, a.seconds / pausesSeconds, a.peakMb, a.cpuSeconds, b.seconds, b.seconds / pausesSeconds,
            b.peakMb, b.cpuSeconds, a.seconds / b.seconds);
        std::fflush(stdout);
        with.push_back(a.seconds);
        without.push_back(b.seconds);
        ratios.push_back(a.seconds / b.seconds);
        peakWith.push_back(a.peakMb);
        peakWithout.push_back(b.peakMb);
    }
    std::printf("kx470-cli whole run        median %.3f s (%.4fx the pauses), %.1f MB peak\n", Median(with),
                Median(with) / pausesSeconds, Median(peakWith));
    std::printf("the same, write-out off    median %.3f s (%.4fx the pauses), %.1f MB peak\n", Median(without),
                Median(without) / pausesSeconds, Median(peakWithout));
    std::printf("write-out / off            median of the rounds' ratios %.4f\n", Median(ratios));
    return 0;
}
