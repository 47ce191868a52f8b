// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How QPainter's aliased 1-pixel lines step, in the rasterizer's own fixed point (1/64 pixel):
// which segments of a polyline ink pixels, and which pixels. The line writer (ImageLineWriter)
// uses it to put the pixels of the steps between dense columns where the painter would.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace kx470::render {

// A point in the rasterizer's fixed point: 1/64 pixel. It lies in pixel (x >> 6, y >> 6).
struct FixedPoint {
    int x;
    int y;
};

// floor(64 * position): a pixel position in the fixed point. Far outside any image the
// position is held at a bound, which keeps the conversion defined. std::floor is a library call
// on baseline x86-64; this is not, and agrees for the positions of a plot.
inline int ToFixedCoordinate(double position) {
    constexpr double kFar = 64e7;
    const double v = std::clamp(position * 64.0, -kFar, kFar);
    const int t = static_cast<int>(v);
    return t - (v < t ? 1 : 0);
}

// Whether the aliased rasterizer inks any pixel for the segment from a to b, as a mask (all
// bits set when it does): it steps along the longer axis and inks the pixel centres the segment
// passes on it. A polyline's segment that inks nothing is skipped, and the next one starts where
// the last inking one ended. Masks and no branches: which way a step goes is data, and the
// compiler turns conditional expressions into jumps that mispredict for every other point.
inline int InkMask(FixedPoint a, FixedPoint b) {
    const int steep = -static_cast<int>(std::abs(b.x - a.x) < std::abs(b.y - a.y));
    const int along = (b.y & steep) | (b.x & ~steep);
    const int anchorAlong = (a.y & steep) | (a.x & ~steep);
    return -static_cast<int>(((along + 32) >> 6) != ((anchorAlong + 32) >> 6));
}

// The pixels of the segment from a to b as the aliased rasterizer steps them: along the longer
// axis, one pixel for each pixel centre the segment passes on that axis, the other coordinate in
// 16.16 fixed point at that centre. Calls pixel(x, y) for each.
template <class Pixel>
[[gnu::always_inline]] inline void StepSegment(const FixedPoint& a, const FixedPoint& b, Pixel&& pixel) {
    std::int64_t x1 = a.x;
    std::int64_t y1 = a.y;
    std::int64_t x2 = b.x;
    std::int64_t y2 = b.y;
    const bool steep = std::abs(x2 - x1) < std::abs(y2 - y1);
    if (!steep) {
        std::swap(x1, y1);
        std::swap(x2, y2);
    }
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (y1 == y2) return;
    // A 32-bit division where the numerator fits (steps of a plot always do): quicker.
    const std::int64_t inc = std::abs(x2 - x1) < 32768 && y2 - y1 < INT32_MAX
                                 ? static_cast<std::int32_t>((x2 - x1) * 65536) / static_cast<std::int32_t>(y2 - y1)
                                 : (x2 - x1) * 65536 / (y2 - y1);
    std::int64_t y = (y1 + 32) >> 6;
    const std::int64_t ys = (y2 + 32) >> 6;
    std::int64_t x = x1 * 1024 + ((((y << 6) + 32 - y1) * inc) >> 6);
    for (; y < ys; ++y, x += inc) {
        if (steep)
            pixel(static_cast<int>(x >> 16), static_cast<int>(y));
        else
            pixel(static_cast<int>(y), static_cast<int>(x >> 16));
    }
}

}  // namespace kx470::render
