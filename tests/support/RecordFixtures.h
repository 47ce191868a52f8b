// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Records for tests and benchmarks: deterministic, varied values that reach every sign and
// magnitude a field can have.

#include <cstdint>
#include <random>
#include <vector>

#include "logfile/LogRecord.h"

namespace kx470::test {

inline LogRecord RecordOfBytes(std::uint8_t fill) {
    LogRecord r{};
    r.bytes.fill(fill);
    return r;
}

inline std::vector<LogRecord> VariedRecords(std::size_t count, std::uint32_t seed = 470) {
    std::mt19937 rng(seed);
    std::vector<LogRecord> records(count);
    for (auto& r : records) {
        for (auto& b : r.bytes) b = static_cast<std::uint8_t>(rng());
    }
    return records;
}

}  // namespace kx470::test
