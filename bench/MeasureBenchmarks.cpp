// SPDX-License-Identifier: GPL-3.0-or-later
// What measuring a full logger costs beside reading its file: the charge and energy of every
// amps and power channel over the whole file, the statistics of the twelve power channels, the
// SHA-256 that identifies the file for its settings, and a check of a limit on every channel.
// Compare with BM_ReadCsvFile in one interleaved run; BM_ReadAndCheck reads the same file with
// and without the check, for the check's share of a whole --check.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "bench/EveryChannelLimits.h"
#include "logfile/CsvReader.h"
#include "logfile/CsvWriter.h"
#include "measure/Channels.h"
#include "measure/Excursions.h"
#include "measure/FileSettings.h"
#include "measure/Integrals.h"
#include "sim/VirtualLogger.h"
#include "tests/support/RecordColumns.h"

namespace kx470 {
namespace {

const LogColumns& FullLogger() {
    static const LogColumns columns = test::ColumnsOf(VirtualLogger::GenerateRecords(65535));
    return columns;
}

void BM_IntegrateAll(benchmark::State& state) {
    const LogColumns& columns = FullLogger();
    for (auto _ : state) {
        measure::RangeIntegrals r = measure::Integrate(columns, 0, columns.size(), measure::TimeBase());
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(columns.size()));
}
BENCHMARK(BM_IntegrateAll)->Unit(benchmark::kMillisecond);

void BM_PowerStats(benchmark::State& state) {
    const LogColumns& columns = FullLogger();
    for (auto _ : state) {
        for (std::size_t in = 0; in < measure::kInputCount; ++in) {
            measure::ChannelStats s = measure::StatsOf(columns, measure::PowerChannel(in), 0, columns.size());
            benchmark::DoNotOptimize(s);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(columns.size()));
}
BENCHMARK(BM_PowerStats)->Unit(benchmark::kMillisecond);

void BM_IdentifyFile(benchmark::State& state) {
    const std::string path = "/tmp/kx470-bench-identify.csv";
    WriteCsvFile(path, VirtualLogger::GenerateRecords(65535));
    std::string error;
    const auto first = measure::IdentifyFile(path, error);
    if (!first) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        auto identity = measure::IdentifyFile(path, error);
        benchmark::DoNotOptimize(identity);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(first->size));
    std::remove(path.c_str());
}
BENCHMARK(BM_IdentifyFile)->Unit(benchmark::kMillisecond);

std::size_t ExcursionCount(const measure::LimitCheck& check) {
    std::size_t n = 0;
    for (const measure::ChannelCheck& c : check.channels) n += c.excursions.size();
    return n;
}

// Arg 1: limits that records leave; 0: limits that hold throughout.
void BM_CheckLimits(benchmark::State& state) {
    const LogColumns& columns = FullLogger();
    const measure::Limits limits = bench::LimitOnEveryChannel(columns, state.range(0) == 1);
    std::size_t excursions = 0;
    for (auto _ : state) {
        measure::LimitCheck check = measure::CheckLimits(columns, limits, 0, columns.size(), measure::TimeBase());
        excursions = ExcursionCount(check);
        benchmark::DoNotOptimize(check);
    }
    state.counters["excursions"] = static_cast<double>(excursions);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(columns.size()));
}
BENCHMARK(BM_CheckLimits)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Arg 0: the virtual logger's full file read; 1: read and checked with a limit on every
// channel that records leave, as kx470-view --check does.
void BM_ReadAndCheck(benchmark::State& state) {
    const std::string path = "/dev/shm/kx470-check-bench.csv";
    WriteCsvFile(path, VirtualLogger::GenerateRecords(65535));
    const measure::Limits limits = bench::LimitOnEveryChannel(FullLogger(), true);
    const bool check = state.range(0) == 1;
    for (auto _ : state) {
        CsvReadResult read = ReadCsvFile(path);
        const auto* columns = std::get_if<LogColumns>(&read);
        if (columns == nullptr) {
            state.SkipWithError(std::get<CsvReadError>(read).message().c_str());
            break;
        }
        if (check) {
            measure::LimitCheck result =
                measure::CheckLimits(*columns, limits, 0, columns->size(), measure::TimeBase());
            benchmark::DoNotOptimize(result);
        }
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations() * 65535);
    std::remove(path.c_str());
}
BENCHMARK(BM_ReadAndCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kx470
