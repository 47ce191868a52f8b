// SPDX-License-Identifier: GPL-3.0-or-later
// A stroke's rows for a range of pixel positions, and the rows taken off lines that lines drawn
// after them cover: every pixel of a column ends as it would have, in random piles of lines.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "render/ChannelLine.h"

namespace kx470::render {
namespace {

TEST(StrokeRows, AreTheRowsWhoseCentresTheRangeHoldsElseItsMiddle) {
    struct Case {
        double top;
        double bottom;
        int first;
        int last;
    };
    const Case cases[] = {
        {10.0, 10.0, 10, 10},  // one point: its own row
        {10.3, 10.3, 10, 10},  //
        {10.2, 10.8, 10, 10},  // the centre 10.5 inside
        {10.6, 11.4, 11, 11},  // no centre: the row holding the middle, 11.0
        {10.6, 11.2, 10, 10},  // middle 10.9
        {10.5, 12.5, 10, 12},  // centres at the ends count
        {3.7, 40.2, 4, 39},    //
        {-5.2, -1.1, -5, -2},  // above the picture
    };
    for (const Case& k : cases) {
        const StrokeRows r = RowsOf(k.top, k.bottom);
        EXPECT_EQ(r.top, k.first) << k.top << " to " << k.bottom;
        EXPECT_EQ(r.bottom, k.last) << k.top << " to " << k.bottom;
    }
}

// Paints lines' rows in order into columns of ids (0 is the background).
std::vector<std::vector<int>> Paint(const std::vector<std::vector<StrokeRows>>& lines, int columns, int height) {
    std::vector<std::vector<int>> pixels(static_cast<std::size_t>(columns), std::vector<int>(height, 0));
    for (std::size_t line = 0; line < lines.size(); ++line) {
        for (int c = 0; c < columns; ++c) {
            const StrokeRows& r = lines[line][static_cast<std::size_t>(c)];
            for (int y = r.top; y <= r.bottom; ++y)
                pixels[static_cast<std::size_t>(c)][static_cast<std::size_t>(y)] = static_cast<int>(line) + 1;
        }
    }
    return pixels;
}

TEST(StrokeRows, WhatLaterLinesCoverIsNotDrawnAndEveryPixelEndsTheSame) {
    constexpr int kColumns = 400;
    constexpr int kHeight = 60;
    std::mt19937 rng(3);
    long drawnBefore = 0;
    long drawnAfter = 0;
    for (int pile = 0; pile < 50; ++pile) {
        const int count = 1 + static_cast<int>(rng() % 11);
        std::vector<std::vector<StrokeRows>> lines(static_cast<std::size_t>(count));
        for (auto& line : lines) {
            for (int c = 0; c < kColumns; ++c) {
                // Tall noisy strokes, short ones, and columns without a stroke.
                const int kind = static_cast<int>(rng() % 4);
                int top = static_cast<int>(rng() % kHeight);
                int bottom = kind == 0 ? top + static_cast<int>(rng() % 3) : static_cast<int>(rng() % kHeight);
                if (top > bottom) std::swap(top, bottom);
                bottom = std::min(bottom, kHeight - 1);
                line.push_back(kind == 3 ? StrokeRows{1, 0} : StrokeRows{top, bottom});
            }
        }
        const auto before = Paint(lines, kColumns, kHeight);
        std::vector<std::vector<StrokeRows>*> order;
        for (auto& line : lines) {
            for (const StrokeRows& r : line) drawnBefore += r.bottom - r.top + 1;
            order.push_back(&line);
        }
        HideCoveredRows(order);
        for (const auto& line : lines) {
            for (const StrokeRows& r : line) drawnAfter += r.bottom - r.top + 1;
        }
        ASSERT_EQ(Paint(lines, kColumns, kHeight), before) << "pile " << pile;
    }
    EXPECT_LT(drawnAfter, drawnBefore) << "nothing covered was left out";
}

}  // namespace
}  // namespace kx470::render
