// SPDX-License-Identifier: GPL-3.0-or-later
// How fast a full logger's file reads back into columns, against the straightforward parser
// (std::getline per line, split on commas, std::stod per field). Both read the same file from
// tmpfs, so the figures measure parsing and the system calls, not a disk. BM_ParseCsv parses
// the bytes already in memory, which shows what the file reading itself costs.
// BM_ReadCsvFileRunawayLine: a header and 511 MiB of NUL bytes without a line end, rejected
// once the line is known to be too long; its time must not follow the file's size.

#include <benchmark/benchmark.h>

#include <clocale>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "logfile/CsvReader.h"
#include "logfile/CsvWriter.h"
#include "tests/support/CsvExpectations.h"
#include "tests/support/RecordColumns.h"
#include "tests/support/RecordFixtures.h"

namespace kx470 {
namespace {

const std::string kReadPath = "/dev/shm/kx470-read-bench.csv";

// The parser one writes first. Locale-dependent through std::stod, so run in the C locale.
LogColumns ReadWithGetlineAndStod(const std::string& path) {
    LogColumns columns;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::getline(in, line);  // the header
    std::vector<std::string> fields;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        fields.clear();
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = line.find(',', start);
            fields.push_back(line.substr(start, comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        if (fields.size() != 1 + kChannelCount) throw std::runtime_error("wrong number of fields");
        columns.runtime.push_back(static_cast<std::int32_t>(std::stod(fields[0])));
        for (std::size_t c = 0; c < kChannelCount; ++c) {
            const double value = std::stod(fields[c + 1]);
            columns.channels[c].push_back(
                static_cast<std::int16_t>(kChannels[c].hundredths ? std::lround(value * 100.0) : std::lround(value)));
        }
    }
    return columns;
}

// Writes a full logger of varied records as WriteCsvFile does; returns the file's size.
std::int64_t PrepareFile(benchmark::State& state, const std::vector<LogRecord>& records) {
    std::setlocale(LC_ALL, "C");
    try {
        WriteCsvFile(kReadPath, records);
    } catch (const FileError& e) {
        state.SkipWithError(e.what());
        return 0;
    }
    return static_cast<std::int64_t>(test::ReadFileBytes(kReadPath).size());
}

// A parser that is fast but wrong is no result: each is checked once before it is timed.
bool Matches(benchmark::State& state, const CsvReadResult& result, const LogColumns& expected) {
    if (const auto* error = std::get_if<CsvReadError>(&result)) {
        state.SkipWithError(error->message().c_str());
        return false;
    }
    if (!test::ColumnsDifference(std::get<LogColumns>(result), expected).empty()) {
        state.SkipWithError("the columns read differ from the records written");
        return false;
    }
    return true;
}

void BM_ReadCsvFile(benchmark::State& state) {
    const auto records = test::VariedRecords(static_cast<std::size_t>(state.range(0)));
    const std::int64_t bytes = PrepareFile(state, records);
    if (bytes == 0 || !Matches(state, ReadCsvFile(kReadPath), test::ColumnsOf(records))) return;
    for (auto _ : state) {
        CsvReadResult result = ReadCsvFile(kReadPath);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    ::unlink(kReadPath.c_str());
}
BENCHMARK(BM_ReadCsvFile)->Arg(65535)->Unit(benchmark::kMillisecond);

void BM_ParseCsv(benchmark::State& state) {
    const auto records = test::VariedRecords(static_cast<std::size_t>(state.range(0)));
    const std::string csv = test::ExpectedCsv(records);
    if (!Matches(state, ParseCsv(csv, "bench.csv"), test::ColumnsOf(records))) return;
    for (auto _ : state) {
        CsvReadResult result = ParseCsv(csv, "bench.csv");
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(csv.size()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseCsv)->Arg(65535)->Unit(benchmark::kMillisecond);

void BM_ReadCsvFileRunawayLine(benchmark::State& state) {
    const std::string path = "/dev/shm/kx470-runaway-bench.csv";
    const std::string header = test::ExpectedCsv({});
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // The NUL bytes are a hole: tmpfs reads them as zeros without storing them.
    const bool written = fd >= 0 && ::write(fd, header.data(), header.size()) == static_cast<ssize_t>(header.size()) &&
                         ::ftruncate(fd, state.range(0)) == 0;
    if (fd >= 0) ::close(fd);
    const std::string expected = path + ", line 2: line longer than 4096 bytes";
    const CsvReadResult first = ReadCsvFile(path);
    if (!written || !std::holds_alternative<CsvReadError>(first) ||
        std::get<CsvReadError>(first).message() != expected) {
        state.SkipWithError("the runaway line was not rejected as too long");
    } else {
        for (auto _ : state) {
            CsvReadResult result = ReadCsvFile(path);
            benchmark::DoNotOptimize(result);
        }
    }
    ::unlink(path.c_str());
}
BENCHMARK(BM_ReadCsvFileRunawayLine)->Arg(std::int64_t{511} << 20)->Unit(benchmark::kMicrosecond);

void BM_ReadCsvFileGetlineStod(benchmark::State& state) {
    const auto records = test::VariedRecords(static_cast<std::size_t>(state.range(0)));
    const std::int64_t bytes = PrepareFile(state, records);
    if (bytes == 0 || !Matches(state, ReadWithGetlineAndStod(kReadPath), test::ColumnsOf(records))) return;
    for (auto _ : state) {
        LogColumns columns = ReadWithGetlineAndStod(kReadPath);
        benchmark::DoNotOptimize(columns);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    ::unlink(kReadPath.c_str());
}
BENCHMARK(BM_ReadCsvFileGetlineStod)->Arg(65535)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kx470
