// SPDX-License-Identifier: GPL-3.0-or-later
// The pyramid finds the same records as a scan, for ranges of every alignment, the first of
// equal extremes included.

#include <gtest/gtest.h>

#include <random>

#include "plot/MinMaxPyramid.h"

namespace kx470::plot {
namespace {

TEST(MinMaxPyramid, FindsTheRecordsAScanFinds) {
    struct Case {
        std::size_t size;
        int distinct;  // few distinct values make ties, where the first record must win
    };
    for (const Case c : {Case{1, 65536}, Case{2, 65536}, Case{3, 3}, Case{64, 65536}, Case{1000, 5}, Case{65535, 65536},
                         Case{65535, 4}}) {
        std::mt19937 rng(static_cast<std::uint32_t>(c.size));
        std::vector<std::int16_t> values(c.size);
        for (auto& v : values)
            v = static_cast<std::int16_t>(static_cast<int>(rng() % static_cast<unsigned>(c.distinct)) - 32768);
        const MinMaxPyramid pyramid(values);
        for (int i = 0; i < 3000; ++i) {
            std::size_t a = rng() % c.size;
            std::size_t b = rng() % c.size;
            if (a > b) std::swap(a, b);
            const Extremes want = ScanExtremes(values.data(), a, b + 1);
            const Extremes got = pyramid.Query(a, b + 1);
            ASSERT_EQ(got.minAt, want.minAt) << "size " << c.size << " range " << a << ".." << b;
            ASSERT_EQ(got.maxAt, want.maxAt) << "size " << c.size << " range " << a << ".." << b;
        }
        const Extremes whole = pyramid.Query(0, c.size);
        EXPECT_EQ(values[whole.minAt], *std::min_element(values.begin(), values.end()));
        EXPECT_EQ(values[whole.maxAt], *std::max_element(values.begin(), values.end()));
    }
}

}  // namespace
}  // namespace kx470::plot
