// SPDX-License-Identifier: GPL-3.0-or-later
// The pyramid finds the same records and values as a scan, for ranges of every alignment, the
// first of equal extremes included; crossings of a value on small files with typed-out answers, and
// the same crossings as a scan on long files with flat stretches.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

#include "plot/MinMaxPyramid.h"

namespace kx470::plot {
namespace {

// Each random range is answered twice, by a plain scan and by the pyramid, and the two are
// compared by record index rather than by value. A pyramid that returned a later record of the
// same value would therefore fail.
TEST(MinMaxPyramid, FindsTheRecordsAScanFinds) {
    struct Case {
        std::size_t size;
        int distinct;  // few distinct values make ties, where the first record must win
    };
    // The sizes run from a single record, through a power of two (64), to one short of a power of
    // two (65535). With 3 to 5 distinct values nearly every longer range holds its extreme more
    // than once.
    for (const Case c : {Case{1, 65536}, Case{2, 65536}, Case{3, 3}, Case{64, 65536}, Case{1000, 5}, Case{65535, 65536},
                         Case{65535, 4}}) {
        // Seeding from the size makes every run draw the same values and ranges, so a failure
        // repeats.
        std::mt19937 rng(static_cast<std::uint32_t>(c.size));
        std::vector<std::int16_t> values(c.size);
        // The offset puts the lowest value at -32768: 65536 distinct values cover the whole 16-bit
        // range, while 3 give only -32768 to -32766.
        for (auto& v : values)
            v = static_cast<std::int16_t>(static_cast<int>(rng() % static_cast<unsigned>(c.distinct)) - 32768);
        const MinMaxPyramid pyramid(values);
        for (int i = 0; i < 3000; ++i) {
            std::size_t a = rng() % c.size;
            std::size_t b = rng() % c.size;
            // Both ends are valid records; ordering them and passing b + 1 makes a half-open range
            // that holds at least one record and may end at the file's size.
            if (a > b) std::swap(a, b);
            const Extremes want = ScanExtremes(values.data(), a, b + 1);
            const Extremes got = pyramid.Query(a, b + 1);
            ASSERT_EQ(got.minAt, want.minAt) << "size " << c.size << " range " << a << ".." << b;
            ASSERT_EQ(got.maxAt, want.maxAt) << "size " << c.size << " range " << a << ".." << b;
            // Span gives values without records, so they are checked against the values at the
            // records the scan found.
            const MinMax span = pyramid.Span(a, b + 1);
            ASSERT_EQ(span.min, values[want.minAt]) << "size " << c.size << " range " << a << ".." << b;
            ASSERT_EQ(span.max, values[want.maxAt]) << "size " << c.size << " range " << a << ".." << b;
        }
        // The full range is also checked against the standard library, which doesn't depend on
        // ScanExtremes being right.
        const Extremes whole = pyramid.Query(0, c.size);
        EXPECT_EQ(values[whole.minAt], *std::min_element(values.begin(), values.end()));
        EXPECT_EQ(values[whole.maxAt], *std::max_element(values.begin(), values.end()));
    }
}

// Every crossing of a file as typed out; the next after (previous before) each record is the
// first listed after it (last before it).
TEST(MinMaxPyramid, FindsTheCrossingsOfAValue) {
    std::vector<std::int16_t> descending(64, 1200);
    for (std::size_t i = 32; i < 64; ++i) descending[i] = 1000;  // at the boundary of two aligned runs
    struct Case {
        const char* what;
        std::vector<std::int16_t> values;
        Crossing crossing;
        // Wider than the 16-bit records, so that a case can ask for 40000 or -40000, which no
        // record can hold.
        int value;
        // Must be in ascending order, since the expected answers are found by binary search.
        std::vector<std::size_t> crossings;
    };
    // A crossing is the record that arrives on the far side, not the one before it. In "two
    // drops", record 2 (1050 after 1100) and record 5 (1000 after 1200) count; record 6 doesn't,
    // as record 5 was already below 1100.
    const Case cases[] = {
        {"none", {1200, 1200, 1150, 1300}, Crossing::DropBelow, 1100, {}},
        {"one, and back up is no drop", {1200, 1150, 1000, 900, 1200}, Crossing::DropBelow, 1100, {2}},
        {"at the second record", {1100, 1099, 1200}, Crossing::DropBelow, 1100, {1}},
        {"at the last record", {1200, 1200, 1200, 1099}, Crossing::DropBelow, 1100, {3}},
        {"the first record has no previous one", {1000, 1000, 1200}, Crossing::DropBelow, 1100, {}},
        {"reaching the value is no drop below it", {1200, 1100, 1100}, Crossing::DropBelow, 1100, {}},
        {"two drops", {1200, 1100, 1050, 1100, 1200, 1000, 1000, 1200}, Crossing::DropBelow, 1100, {2, 5}},
        {"two rises, the last at the last record",
         {1200, 1100, 1050, 1100, 1200, 1000, 1000, 1200},
         Crossing::RiseAbove,
         1100,
         {4, 7}},
        {"reaching the value is no rise above it", {1000, 1100, 1100}, Crossing::RiseAbove, 1100, {}},
        {"negative values", {-5, -20, -5, -20}, Crossing::RiseAbove, -10, {2}},
        {"at a boundary of runs", descending, Crossing::DropBelow, 1100, {32}},
        {"a value no record reaches", {1200, 1000, 1200}, Crossing::DropBelow, 40000, {}},
        {"a value over every record", {1200, 1000, 1200}, Crossing::RiseAbove, -40000, {}},
        {"one record", {1000}, Crossing::DropBelow, 1100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MinMaxPyramid pyramid(c.values);
        const std::vector<std::size_t>& x = c.crossings;
        // Without a starting record the search covers the whole file: the next crossing is the
        // first one listed, the previous is the last.
        EXPECT_EQ(NextCrossing(c.values, pyramid, c.crossing, c.value, std::nullopt),
                  x.empty() ? std::nullopt : std::optional(x.front()));
        EXPECT_EQ(PreviousCrossing(c.values, pyramid, c.crossing, c.value, std::nullopt),
                  x.empty() ? std::nullopt : std::optional(x.back()));
        for (std::size_t at = 0; at < c.values.size(); ++at) {
            // The first crossing strictly after the record: with crossings 2 and 5, starting at 2
            // gives 5, not 2 itself.
            const auto after = std::upper_bound(x.begin(), x.end(), at);
            // This finds the first crossing at or after the record, so the entry before it lies
            // strictly earlier: starting at 5 gives 2, and starting at 2 gives none.
            const auto before = std::lower_bound(x.begin(), x.end(), at);
            EXPECT_EQ(NextCrossing(c.values, pyramid, c.crossing, c.value, at),
                      after == x.end() ? std::nullopt : std::optional(*after))
                << "after " << at;
            EXPECT_EQ(PreviousCrossing(c.values, pyramid, c.crossing, c.value, at),
                      before == x.begin() ? std::nullopt : std::optional(*(before - 1)))
                << "before " << at;
        }
    }
}

// Long flat stretches on either side of the value, their ends at every alignment: the pyramid
// skips the stretches and still finds each crossing at their edges.
TEST(MinMaxPyramid, FindsTheCrossingsAScanFinds) {
    std::mt19937 rng(7);
    for (const std::size_t size : {2u, 5u, 100u, 4096u, 10007u}) {
        std::vector<std::int16_t> values(size);
        for (std::size_t i = 0; i < size;) {
            // At least one record a stretch, so the loop always advances; the last stretch is cut
            // to what is left of the file.
            const std::size_t stretch = std::min<std::size_t>(size - i, 1 + rng() % 300);
            // The levels lie on both sides of 1000 and include 1000 itself, which is neither below
            // nor above it. Neighbouring stretches may fall on the same side and then make no
            // crossing.
            const auto level = static_cast<std::int16_t>(995 + static_cast<int>(rng() % 11));  // 995..1005
            for (std::size_t k = 0; k < stretch; ++k) values[i + k] = level;
            i += stretch;
        }
        const MinMaxPyramid pyramid(values);
        for (const Crossing crossing : {Crossing::DropBelow, Crossing::RiseAbove}) {
            // Record 0 is ruled out before its missing predecessor is read. The new side is strict
            // and the old one is not: 1000 to 999 is a drop, 1000 to 1001 a rise, 999 to 1000
            // neither.
            const auto isCrossing = [&](std::size_t i) {
                return i > 0 && (crossing == Crossing::DropBelow ? values[i] < 1000 && values[i - 1] >= 1000
                                                                 : values[i] > 1000 && values[i - 1] <= 1000);
            };
            for (int q = 0; q < 300; ++q) {
                const std::size_t at = rng() % size;
                std::optional<std::size_t> next;
                // Starts one past the record, so a crossing at the record itself is not its own
                // next one.
                for (std::size_t i = at + 1; i < size && !next; ++i)
                    if (isCrossing(i)) next = i;
                std::optional<std::size_t> previous;
                // The index is tested before it is decremented, so the body sees at - 1 down to 0
                // and the unsigned count never wraps inside it; from record 0 it doesn't run at
                // all.
                for (std::size_t i = at; i-- > 0 && !previous;)
                    if (isCrossing(i)) previous = i;
                ASSERT_EQ(NextCrossing(values, pyramid, crossing, 1000, at), next)
                    << "size " << size << " after " << at;
                ASSERT_EQ(PreviousCrossing(values, pyramid, crossing, 1000, at), previous)
                    << "size " << size << " before " << at;
            }
        }
    }
}

}  // namespace
}  // namespace kx470::plot
