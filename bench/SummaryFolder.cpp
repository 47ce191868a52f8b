// SPDX-License-Identifier: GPL-3.0-or-later
// The summary of a folder of 200 full loggers in the page cache, on 4 threads, against one
// file's summary alone (and the reader alone on the same file), interleaved round by round; then
// whole kx470-cli summary runs with their peak memory, on 1, 2 and 4 threads and on 50, 100 and
// 200 files, taking turns, against a run on an empty folder (the process alone).
// Prints the figures; it judges nothing.
//
//   kx470-summary-bench [ROUNDS] [FOLDER]
//
// ROUNDS rounds of each (default 5). The files go into FOLDER/all (default
// /var/tmp/kx470-summary-bench), written once and kept for later runs; FOLDER/50 and FOLDER/100
// hold hard links to the first of them, FOLDER/none nothing.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/WholeRun.h"
#include "logfile/CsvReader.h"
#include "logfile/CsvWriter.h"
#include "sim/VirtualLogger.h"
#include "summary/SummarizeSet.h"

namespace {

namespace fs = std::filesystem;
using namespace kx470;

constexpr int kFiles = 200;
constexpr unsigned kThreads = 4;
constexpr int kRecords = 65535;
constexpr int kSingles = 5;  // files timed alone in each round

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double SecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string FileName(int i) {
    char name[64];
    std::snprintf(name, sizeof name, "1-%d_2026-03-%02dT%02d-00-00.csv", i % 8 + 1, i / 24 % 28 + 1, i % 24);
    return name;
}

// The 200 files, each a full logger of its own records, and the smaller sets beside them.
void MakeFolder(const fs::path& folder) {
    fs::create_directories(folder / "all");
    for (int i = 0; i < kFiles; ++i) {
        const fs::path path = folder / "all" / FileName(i);
        if (fs::exists(path)) continue;
        const std::vector<LogRecord> records =
            VirtualLogger::GenerateRecords(kRecords, VirtualLogger::kDefaultSeed + static_cast<std::uint32_t>(i));
        WriteCsvFile(path.string(), records);
    }
    for (const int count : {50, 100}) {
        const fs::path set = folder / std::to_string(count);
        fs::create_directories(set);
        for (int i = 0; i < count; ++i) {
            if (!fs::exists(set / FileName(i))) fs::create_hard_link(folder / "all" / FileName(i), set / FileName(i));
        }
    }
    fs::create_directories(folder / "none");
}

bench::WholeRun RunSummary(const std::string& cli, unsigned jobs, const std::string& set) {
    return bench::RunWhole(cli, {"summary", "--json", "--jobs=" + std::to_string(jobs), set});
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const fs::path folder = argc > 2 ? argv[2] : "/var/tmp/kx470-summary-bench";
    const std::string cli = KX470_CLI_PATH;
    MakeFolder(folder);
    const std::vector<summary::SetMember> all = summary::MembersOf({(folder / "all").string()});
    if (all.size() != kFiles) {
        std::fprintf(stderr, "%s holds %zu files, not %d\n", (folder / "all").c_str(), all.size(), kFiles);
        return 1;
    }
    // Into the page cache, and a check that every file reads.
    const summary::SetSummary warm = summary::SummarizeSet(all, {}, {kThreads, {}});
    for (const summary::FileSummary& row : warm.rows) {
        if (!row.Read() || row.records != kRecords || row.repeats) {
            std::fprintf(stderr, "%s: %s\n", row.file.c_str(),
                         row.Read() ? "not a full logger of its own" : row.error.c_str());
            return 1;
        }
    }

    std::printf("in-process: %d full loggers (%d records each) on %u threads against one file alone\n", kFiles,
                kRecords, kThreads);
    std::printf("%-6s %12s %12s %10s %14s %14s\n", "round", "one file ms", "reader ms", "200 s", "200/(1x200/4)",
                "one/reader");
    std::vector<double> ones, reads, sets, ratios, overReader;
    for (int r = 0; r < rounds; ++r) {
        std::vector<double> one, read;
        double set = 0;
        const auto singles = [&] {
            for (int k = 0; k < kSingles; ++k) {
                const summary::SetMember& member = all[static_cast<std::size_t>((r * kSingles + k) % kFiles)];
                one.push_back(SecondsOf([&] { summary::SummarizeSet({member}, {}, {1, {}}); }));
                read.push_back(SecondsOf([&] { ReadCsvFile(member.path); }));
            }
        };
        const auto whole = [&] { set = SecondsOf([&] { summary::SummarizeSet(all, {}, {kThreads, {}}); }); };
        if (r % 2 == 0) {
            singles();
            whole();
        } else {
            whole();
            singles();
        }
        const double oneFile = Median(one);
        const double ratio = set / (oneFile * kFiles / kThreads);
        ones.push_back(oneFile);
        reads.push_back(Median(read));
        sets.push_back(set);
        ratios.push_back(ratio);
        overReader.push_back(oneFile / Median(read));
        std::printf("%-6d %12.1f %12.1f %10.3f %14.3f %14.3f\n", r + 1, oneFile * 1e3, Median(read) * 1e3, set, ratio,
                    oneFile / Median(read));
    }
    std::printf("%-6s %12.1f %12.1f %10.3f %14.3f %14.3f\n", "median", Median(ones) * 1e3, Median(reads) * 1e3,
                Median(sets), Median(ratios), Median(overReader));

    std::printf("\nwhole kx470-cli summary --json runs, peak memory (maximum resident set size)\n");
    struct Case {
        const char* set;
        unsigned jobs;
        std::vector<double> seconds, peakMb;
    };
    std::vector<Case> cases = {{"none", 1, {}, {}}, {"all", 1, {}, {}}, {"all", 2, {}, {}},
                               {"all", 4, {}, {}},  {"100", 4, {}, {}}, {"50", 4, {}, {}}};
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t k = 0; k < cases.size(); ++k) {
            Case& c = cases[(k + static_cast<std::size_t>(r)) % cases.size()];
            const bench::WholeRun run = RunSummary(cli, c.jobs, (folder / c.set).string());
            if (run.seconds < 0) return 1;
            c.seconds.push_back(run.seconds);
            c.peakMb.push_back(run.peakMb);
        }
    }
    std::printf("%-8s %6s %12s %12s\n", "files", "jobs", "median s", "median MB");
    for (const Case& c : cases) {
        const std::string files = std::string(c.set) == "all" ? "200" : std::string(c.set) == "none" ? "0" : c.set;
        std::printf("%-8s %6u %12.3f %12.1f\n", files.c_str(), c.jobs, Median(c.seconds), Median(c.peakMb));
    }
    const auto peak = [&](std::size_t k) { return Median(cases[k].peakMb); };
    std::printf(
        "per thread (4 against 1, 200 files): %.2f MB; per file (200 against 50, 4 threads): %.1f kB; "
        "a full logger's columns: %.2f MB\n",
        (peak(3) - peak(1)) / 3, (peak(3) - peak(5)) / 150 * 1024, kRecords * 60.0 / (1 << 20));
    return 0;
}
