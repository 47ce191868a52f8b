// SPDX-License-Identifier: GPL-3.0-or-later
// kx470-check-bench [ROUNDS]: whole kx470-view runs on a full logger's file in /dev/shm, in turns
// within each round (the order turning from round to round): reading the file alone (--stats of
// one channel), and --check with a limit on every one of the 40 channels, as text and as JSON,
// with limits the records leave all through the file (about 12,000 excursions) and with limits
// that hold. Medians of the wall times and, pair by pair within the rounds, of the ratios to
// reading. The first round warms the caches and is not counted.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/EveryChannelLimits.h"
#include "bench/WholeRun.h"
#include "logfile/CsvWriter.h"
#include "measure/Channels.h"
#include "measure/Limits.h"
#include "sim/VirtualLogger.h"
#include "tests/support/RecordColumns.h"

namespace {

using namespace kx470;

void WriteProfile(const std::string& path, const measure::Limits& limits) {
    std::string json = "{\"limits\": {";
    for (const measure::ChannelLimit& l : limits) {
        if (json.back() != '{') json += ", ";
        json += "\"" + measure::OptionName(l.channel) + "\": {\"min\": " + measure::FormatLimit(l.channel, *l.min) +
                ", \"max\": " + measure::FormatLimit(l.channel, *l.max) + "}";
    }
    std::ofstream(path) << json << "}}\n";
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Side {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::vector<double> seconds;
    std::vector<double> ratios;  // to reading, in the same round
    std::vector<double> peakMb;
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    const std::string view = KX470_VIEW_PATH;
    const std::string dir = "/dev/shm/kx470-check-bench";
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/full.csv";
    const std::vector<LogRecord> records = VirtualLogger::GenerateRecords(65535);
    WriteCsvFile(file, records);
    const LogColumns columns = test::ColumnsOf(records);
    WriteProfile(dir + "/leave.json", bench::LimitOnEveryChannel(columns, true));
    WriteProfile(dir + "/hold.json", bench::LimitOnEveryChannel(columns, false));

    std::vector<Side> sides{
        {"reading (--stats --channels battery)", {"--stats", "--channels", "battery", file}, 0, {}, {}, {}},
        {"--check, 40 limits left", {"--check", "--profile", dir + "/leave.json", file}, 3, {}, {}, {}},
        {"--check --json, 40 limits left",
         {"--check", "--json", "--profile", dir + "/leave.json", file},
         3,
         {},
         {},
         {}},
        {"--check, 40 limits that hold", {"--check", "--profile", dir + "/hold.json", file}, 0, {}, {}, {}},
    };
    for (int round = 0; round <= rounds; ++round) {
        std::vector<double> wall(sides.size());
        for (std::size_t k = 0; k < sides.size(); ++k) {
            const std::size_t i = (k + static_cast<std::size_t>(round)) % sides.size();
            const bench::WholeRun run = bench::RunWhole(view, sides[i].args, {}, sides[i].exitCode);
            if (run.seconds < 0) return 1;
            wall[i] = run.seconds;
            if (round > 0) sides[i].peakMb.push_back(run.peakMb);
        }
        if (round == 0) continue;
        for (std::size_t i = 0; i < sides.size(); ++i) {
            sides[i].seconds.push_back(wall[i]);
            sides[i].ratios.push_back(wall[i] / wall[0]);
        }
    }
    std::printf("%d rounds, a full logger (65,535 records) in %s\n", rounds, dir.c_str());
    for (const Side& s : sides) {
        std::printf("%-40s %7.1f ms  %5.1f MB  ratio to reading %.3f\n", s.name, Median(s.seconds) * 1000,
                    Median(s.peakMb), Median(s.ratios));
    }
    std::filesystem::remove_all(dir);
    return 0;
}
