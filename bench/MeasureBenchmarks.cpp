// SPDX-License-Identifier: GPL-3.0-or-later
// What measuring a full logger costs beside reading its file: the charge and energy of every
// amps and power channel over the whole file, the statistics of the twelve power channels, and
// the SHA-256 that identifies the file for its settings. Compare with BM_ReadCsvFile in one
// interleaved run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "logfile/CsvWriter.h"
#include "measure/Channels.h"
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

}  // namespace
}  // namespace kx470
