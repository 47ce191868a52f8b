// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where one channel is lowest and highest over a range of records. The pyramid keeps the
// minimum and maximum of every aligned power-of-two run of records, so a long range (a whole
// view, for the value axis) costs a few look-ups and a descent to the record instead of a pass
// over its records. Memory: about two values per record over all levels together. The plot takes
// each pixel column's extremes from it, the value axes a whole view's, and the viewer's find its
// extremes and crossings.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace kx470::plot {

// The values are a file's columns (16 bits) or a channel derived from them, such as an input's
// power (32 bits): everything here takes either.

// The lowest and the highest value of a range of records.
template <class T>
struct MinMaxOf {
    T min;
    T max;
};
using MinMax = MinMaxOf<std::int16_t>;

// By looking at every value of [begin, end); an empty range gives the neutral {the type's
// highest, its lowest}. Sixteen values at a time in lanes of their own, a loop of fixed length
// that the compiler does with vector instructions: a single picture scans every record in view.
template <class T>
MinMaxOf<T> ScanMinMax(const T* values, std::size_t begin, std::size_t end) {
    constexpr std::size_t kLanes = 16;
    constexpr T kHighest = std::numeric_limits<T>::max();
    constexpr T kLowest = std::numeric_limits<T>::min();
    std::array<T, kLanes> lo;
    std::array<T, kLanes> hi;
    lo.fill(kHighest);
    hi.fill(kLowest);
    const std::size_t count = end > begin ? end - begin : 0;
    const T* v = values + begin;
    for (std::size_t block = 0; block < count / kLanes; ++block, v += kLanes) {
        for (std::size_t k = 0; k < kLanes; ++k) {
            // Values, not std::min's references, which the compiler must take for possible aliases.
            const T x = v[k];
            lo[k] = x < lo[k] ? x : lo[k];
            hi[k] = x > hi[k] ? x : hi[k];
        }
    }
    MinMaxOf<T> m{kHighest, kLowest};
    for (std::size_t k = 0; k < kLanes; ++k) {
        m.min = std::min(m.min, lo[k]);
        m.max = std::max(m.max, hi[k]);
    }
    for (std::size_t k = 0; k < count % kLanes; ++k) {
        m.min = std::min(m.min, v[k]);
        m.max = std::max(m.max, v[k]);
    }
    return m;
}

// Records of the lowest and the highest value; the first such record when there are several.
struct Extremes {
    std::size_t minAt;
    std::size_t maxAt;
};

// By looking at every record of [begin, end); begin < end.
template <class T>
Extremes ScanExtremes(const T* values, std::size_t begin, std::size_t end) {
    // Written for conditional moves: on noisy data a branch per record mispredicts often.
    T lo = values[begin];
    T hi = lo;
    Extremes e{begin, begin};
    for (std::size_t i = begin + 1; i < end; ++i) {
        const T v = values[i];
        const bool lower = v < lo;
        const bool higher = v > hi;
        lo = lower ? v : lo;
        e.minAt = lower ? i : e.minAt;
        hi = higher ? v : hi;
        e.maxAt = higher ? i : e.maxAt;
    }
    return e;
}

// Which side of a bound a record is sought on (BasicMinMaxPyramid::First, Last).
enum class PyramidSide { Below, AtOrAbove };

template <class T>
class BasicMinMaxPyramid {
public:
    using Value = T;
    BasicMinMaxPyramid() = default;
    // Keeps a pointer to values, which must outlive the pyramid unchanged.
    explicit BasicMinMaxPyramid(const std::vector<T>& values);

    // The same answer as ScanExtremes over [begin, end); begin < end <= size.
    Extremes Query(std::size_t begin, std::size_t end) const;
    // The same answer as ScanMinMax over [begin, end), without finding the records: a few
    // look-ups whatever the range's length. begin < end <= size.
    MinMaxOf<T> Span(std::size_t begin, std::size_t end) const;

    // The first or the last record of [begin, end) whose value is below `bound` or at or above
    // it; none when no record is (or the range is empty). Runs whose minimum or maximum rules
    // them out are skipped whole: a few look-ups per level, whatever the range's length.
    using Side = PyramidSide;
    std::optional<std::size_t> First(std::size_t begin, std::size_t end, Side side, std::int64_t bound) const;
    std::optional<std::size_t> Last(std::size_t begin, std::size_t end, Side side, std::int64_t bound) const;

private:
    MinMaxOf<T> Run(std::size_t level, std::size_t index) const;
    std::size_t Descend(std::size_t level, std::size_t index, bool lowest) const;
    bool Holds(std::size_t level, std::size_t index, Side side, std::int64_t bound) const;
    std::size_t DescendTo(std::size_t level, std::size_t index, Side side, std::int64_t bound, bool first) const;

    const std::vector<T>* m_values = nullptr;
    // m_levels[k - 1][j]: records [j << k, (j + 1) << k), whole runs only.
    std::vector<std::vector<MinMaxOf<T>>> m_levels;
};
// A file's column, and a 32-bit channel (an input's power, measure/Channels.h).
using MinMaxPyramid = BasicMinMaxPyramid<std::int16_t>;
using WideMinMaxPyramid = BasicMinMaxPyramid<std::int32_t>;

// Where a channel crosses a value: a drop below it is a record under the value whose previous
// record is at or above it; a rise above it, a record over the value whose previous record is at
// or below it. The first record never is one: it has no previous record.
enum class Crossing { DropBelow, RiseAbove };

// The first crossing after record `after` (from the file's start without it), and the last one
// before record `before` (from its end without it); none when there is none. values is the
// pyramid's own.
template <class T>
std::optional<std::size_t> NextCrossing(const std::vector<T>& values, const BasicMinMaxPyramid<T>& pyramid,
                                        Crossing crossing, std::int64_t value, std::optional<std::size_t> after);
template <class T>
std::optional<std::size_t> PreviousCrossing(const std::vector<T>& values, const BasicMinMaxPyramid<T>& pyramid,
                                            Crossing crossing, std::int64_t value, std::optional<std::size_t> before);

}  // namespace kx470::plot
