// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Records whose excursions are known, for --profile: the run time rising by 10 counts a
// record, dc1 at 12.00 V except where a test puts it at 10.50 V. With the profiles below the
// verdict and the longest excursion can be typed out.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "logfile/LogRecord.h"

namespace kx470::test {

// dc1 below 11.00 V fails it; a count is 606 s, so that two records outside, with one inside
// after them, are 3 h 22 min.
inline constexpr const char* kDc1MinProfile = R"({"time_base_s": 606, "limits": {"dc1-volts": {"min": 11.0}}})";
// The same records pass this one.
inline constexpr const char* kDc1LowMinProfile = R"({"limits": {"dc1-volts": {"min": 10.5}}})";

// count records; those at the indices in low have dc1 at 10.50 V.
inline std::vector<LogRecord> RecordsWithDc1Low(std::size_t count, const std::vector<std::size_t>& low) {
    std::vector<LogRecord> records;
    for (std::size_t i = 0; i < count; ++i) {
        LogValues v;
        v.runtime = static_cast<std::int32_t>(10 * i);
        v.battery = 1350;
        v.dc[0].volts = std::find(low.begin(), low.end(), i) != low.end() ? 1050 : 1200;
        records.push_back(LogRecord::FromValues(v));
    }
    return records;
}

// 600 records, three blocks: one excursion across the first two blocks' boundary (records 256
// and 257, as the readout numbers them) and one of the last record alone, which lasts nothing
// and counts all the same. A block left out of the check, or the last one, changes the verdict.
inline std::vector<LogRecord> RecordsFailingDc1Min() { return RecordsWithDc1Low(600, {255, 256, 599}); }
inline constexpr const char* kDc1MinFailure = "limits: FAIL (dc1 volts below 11.00 V for 3 h 22 min, and 1 more)";

}  // namespace kx470::test
