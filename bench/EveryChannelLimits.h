// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A limit on each of the 40 channels of a file, for the benchmarks of a check: at the 1st and
// 99th percentile of the channel's values (records leave them all through the file, many
// excursions), or just beyond all of them (none).

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "logfile/LogColumns.h"
#include "measure/Channels.h"
#include "measure/Limits.h"

namespace kx470::bench {

inline measure::Limits LimitOnEveryChannel(const LogColumns& columns, bool tight) {
    measure::Limits limits;
    std::vector<std::int64_t> values(columns.size());
    for (std::size_t c = 0; c < measure::kAllChannelCount; ++c) {
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = measure::ValueAt(columns, c, i);
        std::sort(values.begin(), values.end());
        const std::size_t low = tight ? values.size() / 100 : 0;
        const std::size_t high = tight ? values.size() - 1 - values.size() / 100 : values.size() - 1;
        limits.push_back({c, values[low] - (tight ? 0 : 1), values[high] + (tight ? 0 : 1), std::nullopt});
    }
    return limits;
}

}  // namespace kx470::bench
