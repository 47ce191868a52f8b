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
#include <optional>
#include <vector>

namespace kx470::plot {

// The lowest and the highest value of a range of records.
struct MinMax {
    std::int16_t min;
    std::int16_t max;
};

// By looking at every value of [begin, end); an empty range gives the neutral {INT16_MAX,
// INT16_MIN}. Sixteen values at a time in lanes of their own, a loop of fixed length that the
// compiler does with vector instructions: a single picture scans every record in view.
inline MinMax ScanMinMax(const std::int16_t* values, std::size_t begin, std::size_t end) {
    constexpr std::size_t kLanes = 16;
    std::array<std::int16_t, kLanes> lo;
    std::array<std::int16_t, kLanes> hi;
    lo.fill(INT16_MAX);
    hi.fill(INT16_MIN);
    const std::size_t count = end > begin ? end - begin : 0;
    const std::int16_t* v = values + begin;
    for (std::size_t block = 0; block < count / kLanes; ++block, v += kLanes) {
        for (std::size_t k = 0; k < kLanes; ++k) {
            // Values, not std::min's references, which the compiler must take for possible aliases.
            const std::int16_t x = v[k];
            lo[k] = x < lo[k] ? x : lo[k];
            hi[k] = x > hi[k] ? x : hi[k];
        }
    }
    MinMax m{INT16_MAX, INT16_MIN};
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
inline Extremes ScanExtremes(const std::int16_t* values, std::size_t begin, std::size_t end) {
    // Written for conditional moves: on noisy data a branch per record mispredicts often.
    std::int16_t lo = values[begin];
    std::int16_t hi = lo;
    Extremes e{begin, begin};
    for (std::size_t i = begin + 1; i < end; ++i) {
        const std::int16_t v = values[i];
        const bool lower = v < lo;
        const bool higher = v > hi;
        lo = lower ? v : lo;
        e.minAt = lower ? i : e.minAt;
        hi = higher ? v : hi;
        e.maxAt = higher ? i : e.maxAt;
    }
    return e;
}

class MinMaxPyramid {
public:
    MinMaxPyramid() = default;
    // Keeps a pointer to values, which must outlive the pyramid unchanged.
    explicit MinMaxPyramid(const std::vector<std::int16_t>& values);

    // The same answer as ScanExtremes over [begin, end); begin < end <= size.
    Extremes Query(std::size_t begin, std::size_t end) const;
    // The same answer as ScanMinMax over [begin, end), without finding the records: a few
    // look-ups whatever the range's length. begin < end <= size.
    MinMax Span(std::size_t begin, std::size_t end) const;

    // The first or the last record of [begin, end) whose value is below `bound` or at or above
    // it; none when no record is (or the range is empty). Runs whose minimum or maximum rules
    // them out are skipped whole: a few look-ups per level, whatever the range's length.
    enum class Side { Below, AtOrAbove };
    std::optional<std::size_t> First(std::size_t begin, std::size_t end, Side side, int bound) const;
    std::optional<std::size_t> Last(std::size_t begin, std::size_t end, Side side, int bound) const;

private:
    MinMax Run(std::size_t level, std::size_t index) const;
    std::size_t Descend(std::size_t level, std::size_t index, bool lowest) const;
    bool Holds(std::size_t level, std::size_t index, Side side, int bound) const;
    std::size_t DescendTo(std::size_t level, std::size_t index, Side side, int bound, bool first) const;

    const std::vector<std::int16_t>* m_values = nullptr;
    // m_levels[k - 1][j]: records [j << k, (j + 1) << k), whole runs only.
    std::vector<std::vector<MinMax>> m_levels;
};

// Where a channel crosses a value: a drop below it is a record under the value whose previous
// record is at or above it; a rise above it, a record over the value whose previous record is at
// or below it. The first record never is one: it has no previous record.
enum class Crossing { DropBelow, RiseAbove };

// The first crossing after record `after` (from the file's start without it), and the last one
// before record `before` (from its end without it); none when there is none. values is the
// pyramid's own.
std::optional<std::size_t> NextCrossing(const std::vector<std::int16_t>& values, const MinMaxPyramid& pyramid,
                                        Crossing crossing, int value, std::optional<std::size_t> after);
std::optional<std::size_t> PreviousCrossing(const std::vector<std::int16_t>& values, const MinMaxPyramid& pyramid,
                                            Crossing crossing, int value, std::optional<std::size_t> before);

}  // namespace kx470::plot
