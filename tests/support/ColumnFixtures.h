// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Generated files in column form for plot tests and benchmarks: smooth random walks, jumpy
// values, and hand-made shapes that are hard for a decimation (spikes, flat runs, alternating
// extremes).

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "logfile/LogColumns.h"
#include "logfile/LogRecord.h"
#include "tests/support/RecordColumns.h"

namespace kx470::test {

// Columns of records, the same values a file written from them holds.
inline LogColumns ColumnsFromRecords(const std::vector<LogRecord>& records) { return ColumnsOf(records); }

// Run time counting up by 1 from start.
inline std::vector<std::int32_t> CountingRunTime(std::size_t count, std::int32_t start = 0) {
    std::vector<std::int32_t> t(count);
    for (std::size_t i = 0; i < count; ++i) t[i] = start + static_cast<std::int32_t>(i);
    return t;
}

// Every channel a random walk of small steps: smooth lines, few pixels per column.
inline LogColumns RandomWalkColumns(std::size_t count, std::uint32_t seed = 470) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> step(-40, 40);
    LogColumns c;
    c.runtime = CountingRunTime(count);
    for (auto& ch : c.channels) {
        ch.resize(count);
        int v = static_cast<int>(rng() % 20000) - 10000;
        for (auto& x : ch) {
            v = std::clamp(v + step(rng), -32768, 32767);
            x = static_cast<std::int16_t>(v);
        }
    }
    return c;
}

// Every record an independent value over the whole range: each column spans nearly all rows.
inline LogColumns JumpyColumns(std::size_t count, std::uint32_t seed = 470) {
    std::mt19937 rng(seed);
    LogColumns c;
    c.runtime = CountingRunTime(count);
    for (auto& ch : c.channels) {
        ch.resize(count);
        for (auto& x : ch) x = static_cast<std::int16_t>(rng());
    }
    return c;
}

}  // namespace kx470::test
