// SPDX-License-Identifier: GPL-3.0-or-later
// kx470-store-bench: a full logger stored into a local PostgreSQL server beside reading the
// same file, and a folder of 200 stored files caught up. The server is one of pg-server.sh's
// (tests/store/): KX470_BENCH_SERVER names its state file, e.g.
//   sh tests/store/pg-server.sh start /tmp/kx470-bench-pg durable
//   KX470_BENCH_SERVER=/tmp/kx470-bench-pg build/bin/kx470-store-bench
//     --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true   (one line)
//   sh tests/store/pg-server.sh stop /tmp/kx470-bench-pg

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "logfile/CsvReader.h"
#include "logfile/CsvWriter.h"
#include "sim/VirtualLogger.h"
#include "store/FileStore.h"

namespace kx470 {
namespace {

namespace fs = std::filesystem;

const fs::path kFolder = "/tmp/kx470-store-bench";

std::string Server() {
    const char* state = std::getenv("KX470_BENCH_SERVER");
    if (state == nullptr) return {};
    std::ifstream in(state);
    std::string conninfo;
    std::getline(in, conninfo);
    return conninfo;
}

// A database of the benchmark's own, made afresh once per run.
std::string Database() {
    static const std::string conninfo = [] {
        const std::string server = Server();
        if (server.empty()) return std::string();
        store::Connection admin(server + " dbname=postgres");
        admin.Run("DROP DATABASE IF EXISTS kx470_bench WITH (FORCE)");
        admin.Run("CREATE DATABASE kx470_bench");
        return server + " dbname=kx470_bench";
    }();
    return conninfo;
}

const fs::path& FullLoggerFile() {
    static const fs::path path = [] {
        fs::create_directories(kFolder / "full");
        const fs::path file = kFolder / "full" / "1-4.2_2026-12-15T14-03-27.csv";
        WriteCsvFile(file, VirtualLogger::GenerateRecords(65535));
        return file;
    }();
    return path;
}

void BM_ReadFullLogger(benchmark::State& state) {
    const fs::path& file = FullLoggerFile();
    for (auto _ : state) {
        CsvReadResult read = ReadCsvFile(file);
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations() * 65535);
}
BENCHMARK(BM_ReadFullLogger)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole of storing a new file: reading it, its hash, its records by COPY, the commit. The
// tables are emptied between iterations, outside the timing.
void BM_StoreFullLogger(benchmark::State& state) {
    const std::string conninfo = Database();
    if (conninfo.empty()) {
        state.SkipWithError("KX470_BENCH_SERVER names no server (see the file's comment)");
        return;
    }
    const fs::path& file = FullLoggerFile();
    store::FileStore database(conninfo);
    for (auto _ : state) {
        state.PauseTiming();
        database.connection().Run("TRUNCATE downloads, records");
        state.ResumeTiming();
        const store::StoreOutcome outcome = database.Store({file, {}, true});
        if (outcome.status != store::StoreStatus::Stored) state.SkipWithError(outcome.reason.c_str());
    }
    state.SetItemsProcessed(state.iterations() * 65535);
}
BENCHMARK(BM_StoreFullLogger)->Unit(benchmark::kMillisecond)->UseRealTime();

// A folder of 200 files that are all stored already: each is looked up by its name, size and
// modification time and passed over unread.
void BM_CatchUp200Stored(benchmark::State& state) {
    const std::string conninfo = Database();
    if (conninfo.empty()) {
        state.SkipWithError("KX470_BENCH_SERVER names no server (see the file's comment)");
        return;
    }
    const fs::path folder = kFolder / "folder";
    fs::create_directories(folder);
    for (int i = 0; i < 200; ++i) {
        const fs::path file = folder / ("1-" + std::to_string(i % 7 + 1) + "_2026-12-" + std::to_string(10 + i / 24) +
                                        "T" + std::to_string(10 + i % 24) + "-00-00.csv");
        if (!fs::exists(file)) WriteCsvFile(file, VirtualLogger::GenerateRecords(200, static_cast<std::uint32_t>(i)));
    }
    store::FileStore database(conninfo);
    int stored = 0;
    database.CatchUp(folder, [&](const store::StoreOutcome& o) { stored += o.status == store::StoreStatus::Stored; });
    for (auto _ : state) {
        int unread = 0;
        database.CatchUp(folder,
                         [&](const store::StoreOutcome& o) { unread += o.status == store::StoreStatus::Unchanged; });
        if (unread != 200) state.SkipWithError("not every file was passed over unread");
    }
    state.counters["files"] = 200;
}
BENCHMARK(BM_CatchUp200Stored)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kx470

BENCHMARK_MAIN();
