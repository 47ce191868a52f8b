// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/MinMaxPyramid.h"

#include <algorithm>
#include <bit>

namespace kx470::plot {

template <class T>
BasicMinMaxPyramid<T>::BasicMinMaxPyramid(const std::vector<T>& values) : m_values(&values) {
    std::size_t runs = values.size() / 2;
    for (std::size_t k = 1; runs > 0; ++k, runs /= 2) {
        std::vector<MinMaxOf<T>> level(runs);
        for (std::size_t j = 0; j < runs; ++j) {
            const MinMaxOf<T> a = Run(k - 1, 2 * j);
            const MinMaxOf<T> b = Run(k - 1, 2 * j + 1);
            level[j] = {std::min(a.min, b.min), std::max(a.max, b.max)};
        }
        m_levels.push_back(std::move(level));
    }
}

template <class T>
MinMaxOf<T> BasicMinMaxPyramid<T>::Run(std::size_t level, std::size_t index) const {
    if (level == 0) {
        const T v = (*m_values)[index];
        return {v, v};
    }
    return m_levels[level - 1][index];
}

template <class T>
std::size_t BasicMinMaxPyramid<T>::Descend(std::size_t level, std::size_t index, bool lowest) const {
    // The left half first, so the first record with the extreme value is found, as a scan does.
    // The last few levels are a plain search of the records: quicker than halving down to one.
    constexpr std::size_t kSearchLevel = 5;
    const MinMaxOf<T> whole = Run(level, index);
    const T wanted = lowest ? whole.min : whole.max;
    for (; level > kSearchLevel; --level) {
        const MinMaxOf<T> left = Run(level - 1, 2 * index);
        index = (lowest ? left.min : left.max) == wanted ? 2 * index : 2 * index + 1;
    }
    const T* run = m_values->data() + (index << level);
    return (index << level) + static_cast<std::size_t>(std::find(run, run + (std::size_t{1} << level), wanted) - run);
}

template <class T>
Extremes BasicMinMaxPyramid<T>::Query(std::size_t begin, std::size_t end) const {
    struct Found {
        T value;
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
        const MinMaxOf<T> run = Run(k, index);
        // Strict comparisons keep the earliest run holding the extreme.
        if (first || run.min < lo.value) lo = {run.min, k, index};
        if (first || run.max > hi.value) hi = {run.max, k, index};
        first = false;
        at += std::size_t{1} << k;
    }
    return {Descend(lo.level, lo.index, true), Descend(hi.level, hi.index, false)};
}

template <class T>
MinMaxOf<T> BasicMinMaxPyramid<T>::Span(std::size_t begin, std::size_t end) const {
    // Whole runs of kScanned records or more from the levels, the records at either end that
    // no such run holds by a scan: a few values cost less to look at than to look up (a pixel
    // column of a full logger holds a few dozen).
    constexpr std::size_t kScanned = 8;
    const T* v = m_values->data();
    const std::size_t head = std::min(end, (begin + kScanned - 1) / kScanned * kScanned);
    MinMaxOf<T> m = ScanMinMax(v, begin, head);
    const std::size_t tail = std::max(head, end / kScanned * kScanned);
    for (std::size_t at = head; at < tail;) {
        // The longest aligned run that starts here and fits: as long as at's alignment and the
        // rest of the range allow, and the levels hold.
        const std::size_t aligned = at == 0 ? m_levels.size() : static_cast<std::size_t>(std::countr_zero(at));
        const std::size_t fits = static_cast<std::size_t>(std::bit_width(tail - at)) - 1;
        const std::size_t k = std::min({aligned, fits, m_levels.size()});
        const MinMaxOf<T> run = Run(k, at >> k);
        m.min = std::min(m.min, run.min);
        m.max = std::max(m.max, run.max);
        at += std::size_t{1} << k;
    }
    if (tail < end) {
        const MinMaxOf<T> last = ScanMinMax(v, tail, end);
        m.min = std::min(m.min, last.min);
        m.max = std::max(m.max, last.max);
    }
    return m;
}

template <class T>
bool BasicMinMaxPyramid<T>::Holds(std::size_t level, std::size_t index, Side side, std::int64_t bound) const {
    const MinMaxOf<T> run = Run(level, index);
    return side == Side::Below ? run.min < bound : run.max >= bound;
}

template <class T>
std::size_t BasicMinMaxPyramid<T>::DescendTo(std::size_t level, std::size_t index, Side side, std::int64_t bound,
                                             bool first) const {
    // A run that holds such a record has a half that holds one; the nearer half first.
    for (; level > 0; --level) {
        const std::size_t nearer = first ? 2 * index : 2 * index + 1;
        index = Holds(level - 1, nearer, side, bound) ? nearer : (first ? nearer + 1 : nearer - 1);
    }
    return index;
}

template <class T>
std::optional<std::size_t> BasicMinMaxPyramid<T>::First(std::size_t begin, std::size_t end, Side side,
                                                        std::int64_t bound) const {
    // The aligned runs of [begin, end) from the left, as in Query.
    for (std::size_t at = begin; at < end;) {
        std::size_t k = 0;
        while (k < m_levels.size() && (at & ((std::size_t{2} << k) - 1)) == 0 && at + (std::size_t{2} << k) <= end) ++k;
        if (Holds(k, at >> k, side, bound)) return DescendTo(k, at >> k, side, bound, true);
        at += std::size_t{1} << k;
    }
    return std::nullopt;
}

template <class T>
std::optional<std::size_t> BasicMinMaxPyramid<T>::Last(std::size_t begin, std::size_t end, Side side,
                                                       std::int64_t bound) const {
    // The aligned runs of [begin, end) from the right: the longest that ends here and fits.
    for (std::size_t at = end; at > begin;) {
        std::size_t k = 0;
        while (k < m_levels.size() && (at & ((std::size_t{2} << k) - 1)) == 0 && at - begin >= (std::size_t{2} << k))
            ++k;
        const std::size_t start = at - (std::size_t{1} << k);
        if (Holds(k, start >> k, side, bound)) return DescendTo(k, start >> k, side, bound, false);
        at = start;
    }
    return std::nullopt;
}

namespace {

using Side = PyramidSide;

// A crossing is a record on side `to` of `bound` whose previous record is on side `from`:
// a drop below v goes from "at or above v" to "below v", a rise above v from "below v + 1" to
// "at or above v + 1".
struct Sides {
    Side from;
    Side to;
    std::int64_t bound;
};

Sides SidesOf(Crossing crossing, std::int64_t value) {
    return crossing == Crossing::DropBelow ? Sides{Side::AtOrAbove, Side::Below, value}
                                           : Sides{Side::Below, Side::AtOrAbove, value + 1};
}

}  // namespace

template <class T>
std::optional<std::size_t> NextCrossing(const std::vector<T>& values, const BasicMinMaxPyramid<T>& pyramid,
                                        Crossing crossing, std::int64_t value, std::optional<std::size_t> after) {
    // The first record from `after` on the starting side, then the first after it on the other:
    // every record between them is on the starting side, so the second is the first crossing.
    const Sides s = SidesOf(crossing, value);
    const std::size_t n = values.size();
    const std::optional<std::size_t> from = pyramid.First(after.value_or(0), n, s.from, s.bound);
    if (!from) return std::nullopt;
    return pyramid.First(*from + 1, n, s.to, s.bound);
}

template <class T>
std::optional<std::size_t> PreviousCrossing(const std::vector<T>& values, const BasicMinMaxPyramid<T>& pyramid,
                                            Crossing crossing, std::int64_t value, std::optional<std::size_t> before) {
    // The last record before `before` on the far side, then the last before it on the starting
    // side: the record after that one starts the run on the far side that ends at the first,
    // the last crossing.
    const Sides s = SidesOf(crossing, value);
    const std::optional<std::size_t> to =
        pyramid.Last(0, std::min(before.value_or(values.size()), values.size()), s.to, s.bound);
    if (!to) return std::nullopt;
    const std::optional<std::size_t> from = pyramid.Last(0, *to, s.from, s.bound);
    if (!from) return std::nullopt;
    return *from + 1;
}

template class BasicMinMaxPyramid<std::int16_t>;
template class BasicMinMaxPyramid<std::int32_t>;
template std::optional<std::size_t> NextCrossing(const std::vector<std::int16_t>&, const MinMaxPyramid&, Crossing,
                                                 std::int64_t, std::optional<std::size_t>);
template std::optional<std::size_t> NextCrossing(const std::vector<std::int32_t>&, const WideMinMaxPyramid&, Crossing,
                                                 std::int64_t, std::optional<std::size_t>);
template std::optional<std::size_t> PreviousCrossing(const std::vector<std::int16_t>&, const MinMaxPyramid&, Crossing,
                                                     std::int64_t, std::optional<std::size_t>);
template std::optional<std::size_t> PreviousCrossing(const std::vector<std::int32_t>&, const WideMinMaxPyramid&,
                                                     Crossing, std::int64_t, std::optional<std::size_t>);

}  // namespace kx470::plot
