// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a viewer keeps of a file that it shows in many views: each channel's min/max pyramid (a
// pixel column's extremes, a view's value range, the find's extremes and crossings, the
// statistics between the cursors) and whether the run-time axis can be used. A single picture
// needs none of it: a scan of the records in view costs what building it would.

#include <array>
#include <cstddef>

#include "logfile/LogColumns.h"
#include "plot/MinMaxPyramid.h"

namespace kx470::plot {

class DecimationCache {
public:
    // Keeps a pointer to the columns, which must outlive the cache unchanged.
    explicit DecimationCache(const LogColumns& columns);

    const LogColumns& columns() const { return *m_columns; }
    bool runTimeMonotonic() const { return m_runTimeMonotonic; }
    const MinMaxPyramid& pyramid(std::size_t channel) const { return m_pyramids[channel]; }

private:
    const LogColumns* m_columns;
    bool m_runTimeMonotonic;
    std::array<MinMaxPyramid, kChannelCount> m_pyramids;
};

}  // namespace kx470::plot
