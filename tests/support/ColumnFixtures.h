#pragma once
// Generated files in column form for plot tests and benchmarks: smooth random walks, jumpy
// values, and hand-made shapes that are hard for a decimation (spikes, flat runs, alternating
// extremes).

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "LogColumns.h"
#include "LogRecord.h"

namespace kx470::testing {

// Columns of records, the same values a file written from them holds.
inline LogColumns ColumnsFromRecords(const std::vector<LogRecord>& records) {
    LogColumns c;
    c.runtime.reserve(records.size());
    for (auto& ch : c.channels) ch.reserve(records.size());
    for (const LogRecord& r : records) {
        const LogValues v = r.values();
        c.runtime.push_back(v.runtime);
        std::size_t at = 0;
        c.channels[at++].push_back(v.temperature);
        c.channels[at++].push_back(v.battery);
        for (const AcChannel& ac : v.ac) {
            c.channels[at++].push_back(ac.volts);
            c.channels[at++].push_back(ac.amps);
            c.channels[at++].push_back(ac.rpm);
        }
        for (const DcChannel& dc : v.dc) {
            c.channels[at++].push_back(dc.volts);
            c.channels[at++].push_back(dc.amps);
        }
    }
    return c;
}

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

}  // namespace kx470::testing
