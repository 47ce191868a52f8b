// SPDX-License-Identifier: GPL-3.0-or-later
// How fast the CSV writer turns a full logger into a file, against the floor that no formatter
// can beat (the same writes of ready-made lines) and against formatting with snprintf.
// Files go to tmpfs so the figures measure our code and the system calls, not a disk.

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "logfile/CsvWriter.h"
#include "tests/support/RecordFixtures.h"
#include "tests/support/ReferenceCsvLine.h"

namespace kx470 {
namespace {

// Times the formatting of a single record, then three ways of writing a whole set of records to
// this one path, so these must not run side by side. The two comparison runs share WriteLines and
// hand it a callable that yields the line for an index, so they differ only in how a line comes
// about. Records are prepared before the timed loops, and the file is removed after them.
const std::string kPath = "/dev/shm/kx470-bench.csv";

// Writes each line the way the writer does: one write per line, then fsync and close.
template <typename NextLine>
void WriteLines(int count, NextLine nextLine) {
    const int fd = ::open(kPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + kPath);
    // Index -1 asks for the header, so 65535 records take 65536 writes.
    for (int i = -1; i < count; ++i) {
        const auto [data, length] = nextLine(i);
        // A short write counts as a failure too, so a full tmpfs cannot yield a figure for a
        // truncated file.
        if (::write(fd, data, length) != static_cast<ssize_t>(length)) throw std::runtime_error("write failed");
    }
    ::fsync(fd);
    ::close(fd);
}

void BM_FormatRecordLine(benchmark::State& state) {
    LogValues v;
    v.runtime = 8765432;
    v.temperature = 2345;
    v.battery = -1270;
    v.ac[0] = {23012, 153, 1500};
    v.ac[1] = {-11999, -7, -3000};
    for (std::size_t i = 0; i < v.dc.size(); ++i) {
        // The index is cast to int to keep the arithmetic signed, and the results are cast back
        // because braces refuse a narrowing conversion: i = 1 gives -3800 and -37.
        v.dc[i] = {static_cast<std::int16_t>(1200 * static_cast<int>(i) - 5000),
                   static_cast<std::int16_t>(-37 * static_cast<int>(i))};
    }
    const LogRecord record = LogRecord::FromValues(v);
    char outstr[kCsvLineBufferSize];
    for (auto _ : state) {
        // Nothing reads the formatted line, so these two calls keep the compiler from dropping the
        // work that is being timed.
        benchmark::DoNotOptimize(FormatRecordLine(record, outstr));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FormatRecordLine);

void BM_WriteCsvFile(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const auto records = test::VariedRecords(static_cast<std::size_t>(count));
    for (auto _ : state) {
        try {
            WriteCsvFile(kPath, records);
        } catch (const FileError& e) {
            state.SkipWithError(e.what());
        }
    }
    // Items are records, without the header line, so the rate reads as records per second.
    state.SetItemsProcessed(state.iterations() * count);
    ::unlink(kPath.c_str());
}
BENCHMARK(BM_WriteCsvFile)->Arg(65535)->Unit(benchmark::kMillisecond);

void BM_WriteLinesFloor(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const auto records = test::VariedRecords(static_cast<std::size_t>(count));
    std::vector<std::string> lines;
    lines.reserve(records.size());
    char outstr[kCsvLineBufferSize];
    // The buffer is reused for each record. Both arguments are evaluated before the string is
    // built, so the buffer already holds the line whose length is passed, and the string keeps its
    // own copy.
    for (const auto& r : records) lines.emplace_back(outstr, FormatRecordLine(r, outstr));
    for (auto _ : state) {
        WriteLines(count, [&](int i) {
            // The lambda's return type is deduced, so both returns must name exactly the same pair
            // type.
            if (i < 0) return std::pair<const char*, std::size_t>(kCsvHeader, kCsvHeaderLength);
            const std::string& line = lines[static_cast<std::size_t>(i)];
            return std::pair<const char*, std::size_t>(line.data(), line.size());
        });
    }
    state.SetItemsProcessed(state.iterations() * count);
    ::unlink(kPath.c_str());
}
BENCHMARK(BM_WriteLinesFloor)->Arg(65535)->Unit(benchmark::kMillisecond);

void BM_WriteCsvFileSnprintf(benchmark::State& state) {
    // snprintf takes its decimal point from the process's locale; the C locale fixes it to a
    // point, which cannot be mistaken for a field separator.
    std::setlocale(LC_ALL, "C");
    const int count = static_cast<int>(state.range(0));
    const auto records = test::VariedRecords(static_cast<std::size_t>(count));
    char outstr[kCsvLineBufferSize];
    char substr[1024];
    for (auto _ : state) {
        WriteLines(count, [&](int i) {
            if (i < 0) return std::pair<const char*, std::size_t>(kCsvHeader, kCsvHeaderLength);
            const std::size_t n =
                reference::FormatLineWithSnprintf(records[static_cast<std::size_t>(i)], outstr, substr);
            // The pair points into the shared buffer, which the next call overwrites; this works
            // because WriteLines writes each line out before it asks for another.
            return std::pair<const char*, std::size_t>(outstr, n);
        });
    }
    state.SetItemsProcessed(state.iterations() * count);
    ::unlink(kPath.c_str());
}
BENCHMARK(BM_WriteCsvFileSnprintf)->Arg(65535)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kx470
