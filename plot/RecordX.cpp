// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/RecordX.h"

#include <algorithm>
#include <cmath>

namespace kx470::plot {

// Equal neighbouring run times pass, as do empty and one-record columns; 5, 5, 4 fails.
bool RunTimeIsMonotonic(const std::vector<std::int32_t>& runtime) {
    return std::is_sorted(runtime.begin(), runtime.end());
}

std::size_t RecordX::FirstAtOrAfter(double x, std::size_t from) const {
    const std::size_t count = size();
    if (from >= count) return count;
    if (m_axis == XAxis::Record) {
        // Record r lies at r: the answer is x rounded up, without looking at a record.
        const double up = std::ceil(x);
        if (!(up > static_cast<double>(from))) return from;
        return up >= static_cast<double>(count) ? count : static_cast<std::size_t>(up);
    }
    // Bracket the answer by doubling steps from `from`, then halve the bracket.
    std::size_t lo = from;
    std::size_t hi = from;
    for (std::size_t step = 1; hi < count && At(hi) < x; step *= 2) {
        lo = hi + 1;
        hi = std::min(count, hi + step);
    }
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (At(mid) < x)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

}  // namespace kx470::plot
