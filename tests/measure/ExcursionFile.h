// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small file typed out to check limits on, records 10 counts apart. dc1 volts: below 11.00 V
// at the first record, exactly at 11.00 V, below again at record 3 for one record, exactly at
// 14.40 V, above for records 6 to 8 (the highest in the middle), exactly at 14.40 V at the end.
// dc2 volts: 12.00 V, then 9.00 V at the last record.

#include "measure/Channels.h"
#include "tests/measure/TypedColumns.h"

namespace kx470::test {

inline const std::size_t kDc1Volts = measure::kInputs[2].volts;
inline const std::size_t kDc2Volts = measure::kInputs[3].volts;

inline LogColumns ExcursionFile() {
    return TypedColumns({0, 10, 20, 30, 40, 50, 60, 70, 80, 90},
                        {{kDc1Volts, {1090, 1100, 1200, 1099, 1200, 1440, 1441, 1500, 1441, 1440}},
                         {kDc2Volts, {1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 900}}});
}

inline std::int64_t Nanoseconds(std::int64_t seconds) { return seconds * 1'000'000'000; }

}  // namespace kx470::test
