// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small file typed out column by column: the run time, and the stored values of the channels
// a test names (hundredths; every other channel 0).

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "logfile/LogColumns.h"

namespace kx470::test {

inline LogColumns TypedColumns(std::vector<std::int32_t> runtime,
                               std::initializer_list<std::pair<std::size_t, std::vector<std::int16_t>>> channels) {
    LogColumns c;
    c.runtime = std::move(runtime);
    for (auto& column : c.channels) column.assign(c.runtime.size(), 0);
    for (const auto& [channel, values] : channels) c.channels[channel] = values;
    return c;
}

}  // namespace kx470::test
