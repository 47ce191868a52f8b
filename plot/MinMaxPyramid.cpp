// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/MinMaxPyramid.h"

#include <algorithm>

namespace kx470::plot {

MinMaxPyramid::MinMaxPyramid(const std::vector<std::int16_t>& values) : m_values(&values) {
    std::size_t runs = values.size() / 2;
    for (std::size_t k = 1; runs > 0; ++k, runs /= 2) {
        std::vector<MinMax> level(runs);
        for (std::size_t j = 0; j < runs; ++j) {
            const MinMax a = Run(k - 1, 2 * j);
            const MinMax b = Run(k - 1, 2 * j + 1);
            level[j] = {std::min(a.min, b.min), std::max(a.max, b.max)};
        }
        m_levels.push_back(std::move(level));
    }
}

MinMaxPyramid::MinMax MinMaxPyramid::Run(std::size_t level, std::size_t index) const {
    if (level == 0) {
        const std::int16_t v = (*m_values)[index];
        return {v, v};
    }
    return m_levels[level - 1][index];
}

std::size_t MinMaxPyramid::Descend(std::size_t level, std::size_t index, bool lowest) const {
    // The left half first, so the first record with the extreme value is found, as a scan does.
    // The last few levels are a plain search of the records: quicker than halving down to one.
    constexpr std::size_t kSearchLevel = 5;
    const MinMax whole = Run(level, index);
    const std::int16_t wanted = lowest ? whole.min : whole.max;
    for (; level > kSearchLevel; --level) {
        const MinMax left = Run(level - 1, 2 * index);
        index = (lowest ? left.min : left.max) == wanted ? 2 * index : 2 * index + 1;
    }
    const std::int16_t* run = m_values->data() + (index << level);
    return (index << level) + static_cast<std::size_t>(std::find(run, run + (std::size_t{1} << level), wanted) - run);
}

Extremes MinMaxPyramid::Query(std::size_t begin, std::size_t end) const {
    struct Found {
        std::int16_t value;
        std::size_t level;
        std::size_t index;
    };
    Found lo{0, 0, 0};
    Found hi{0, 0, 0};
    bool first = true;
    for (std::size_t at = begin; at < end;) {
        // The longest aligned run that starts here and fits.
        std::size_t k = 0;
        while (k < m_levels.size() && (at & ((std::size_t{2} << k) - 1)) == 0 && at + (std::size_t{2} << k) <= end) ++k;
        const std::size_t index = at >> k;
        const MinMax run = Run(k, index);
        // Strict comparisons keep the earliest run holding the extreme.
        if (first || run.min < lo.value) lo = {run.min, k, index};
        if (first || run.max > hi.value) hi = {run.max, k, index};
        first = false;
        at += std::size_t{1} << k;
    }
    return {Descend(lo.level, lo.index, true), Descend(hi.level, hi.index, false)};
}

}  // namespace kx470::plot
