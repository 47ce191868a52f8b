// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file whose values a cursor test can type out: forty records, run time 0, 10, ..., 390,
// dc1 volts 12.00, 12.01, ..., 12.39, every other channel 0.

#include <cstddef>
#include <cstdint>

#include "logfile/LogColumns.h"

namespace kx470::test {

inline constexpr std::size_t kDc1Volts = 8;

inline LogColumns FortyRecords() {
    LogColumns c;
    for (int i = 0; i < 40; ++i) {
        c.runtime.push_back(10 * i);
        for (auto& channel : c.channels) channel.push_back(0);
        c.channels[kDc1Volts].back() = static_cast<std::int16_t>(1200 + i);
    }
    return c;
}

}  // namespace kx470::test
