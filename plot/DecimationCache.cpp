// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/DecimationCache.h"

#include "plot/RecordX.h"

namespace kx470::plot {

// Builds every pyramid once, up front: the channels' point into the caller's columns, the power
// ones into this object's own vectors.
DecimationCache::DecimationCache(const LogColumns& columns)
    : m_columns(&columns), m_runTimeMonotonic(RunTimeIsMonotonic(columns.runtime)) {
    for (std::size_t c = 0; c < kChannelCount; ++c) m_pyramids[c] = MinMaxPyramid(columns.channels[c]);
    for (std::size_t i = 0; i < measure::kInputCount; ++i) {
        m_power[i] = measure::PowerColumn(columns, i);
        // The pyramid keeps a pointer to m_power[i], so that column must be filled first.
        m_powerPyramids[i] = WideMinMaxPyramid(m_power[i]);
    }
}

}  // namespace kx470::plot
