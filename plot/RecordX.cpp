// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/RecordX.h"

#include <algorithm>

namespace kx470::plot {

// Equal neighbouring run times pass, as do empty and one-record columns; 5, 5, 4 fails.
bool RunTimeIsMonotonic(const std::vector<std::int32_t>& runtime) {
    return std::is_sorted(runtime.begin(), runtime.end());
}

}  // namespace kx470::plot
