// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a viewer keeps of a file that it shows in many views: each channel's min/max pyramid (a
// pixel column's extremes, a view's value range, the find's extremes and crossings, the
// statistics between the cursors), each input's power column with its pyramid (the power
// channels of measure/Channels.h, 32 bits a value), and whether the run-time axis can be used.
// A single picture needs none of it: a scan of the records in view costs what building it
// would.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "logfile/LogColumns.h"
#include "measure/Channels.h"
#include "plot/MinMaxPyramid.h"

namespace kx470::plot {

// Each input's power at every record (measure::PowerColumn), by measure::kInputs' order.
using PowerColumns = std::array<std::vector<std::int32_t>, measure::kInputCount>;

class DecimationCache {
public:
    // Keeps a pointer to the columns, which must outlive the cache unchanged.
    explicit DecimationCache(const LogColumns& columns);
    DecimationCache(const DecimationCache&) = delete;
    DecimationCache& operator=(const DecimationCache&) = delete;

    const LogColumns& columns() const { return *m_columns; }
    bool runTimeMonotonic() const { return m_runTimeMonotonic; }
    // A file column's pyramid: channel < kChannelCount.
    const MinMaxPyramid& pyramid(std::size_t channel) const { return m_pyramids[channel]; }
    // An input's power at every record (measure::PowerColumn), and its pyramid.
    const std::vector<std::int32_t>& power(std::size_t input) const { return m_power[input]; }
    const WideMinMaxPyramid& powerPyramid(std::size_t input) const { return m_powerPyramids[input]; }

private:
    const LogColumns* m_columns;
    bool m_runTimeMonotonic;
    std::array<MinMaxPyramid, kChannelCount> m_pyramids;
    PowerColumns m_power;
    std::array<WideMinMaxPyramid, measure::kInputCount> m_powerPyramids;
};

// Calls f(values, pyramid) with any of the 40 channels' values (a file column's, 16 bits, or a
// power column, 32 bits) and its pyramid, null without a cache. Without a cache a power
// channel's values come from power[input], which the caller has filled (PowerColumn).
template <class F>
decltype(auto) WithChannelValues(std::size_t channel, const LogColumns& columns, const DecimationCache* cache,
                                 const PowerColumns* power, F&& f) {
    if (measure::IsPower(channel)) {
        const std::size_t input = channel - kChannelCount;
        if (cache != nullptr) return f(cache->power(input), &cache->powerPyramid(input));
        return f((*power)[input], static_cast<const WideMinMaxPyramid*>(nullptr));
    }
    return f(columns.channels[channel], cache != nullptr ? &cache->pyramid(channel) : nullptr);
}

}  // namespace kx470::plot
