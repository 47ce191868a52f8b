// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/LineDrawing.h"

#include <QImage>
#include <QLine>
#include <QPaintDevice>
#include <QPen>
#include <QPointF>
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "plot/VectorState.h"

namespace kx470::render {

namespace {

std::vector<QPointF> ToPixels(const LineGeometry& g, const plot::Line& points) {
    std::vector<QPointF> pixels;
    pixels.reserve(points.size());
    for (const plot::Point& pt : points) {
        pixels.emplace_back(g.areaLeft + g.xMap.ToPixel(g.x->At(pt.record)), g.yMap.ToPixel(pt.value * g.displayScale));
    }
    return pixels;
}

// The painter set up for a line: aliased, 1 pixel, clipped to the pane. Restores on scope exit.
class LinePainter {
public:
    LinePainter(QPainter& painter, const QRect& area, const QColor& color) : m_painter(painter) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setClipRect(area);
        QPen pen(color, 1.0);
        pen.setCosmetic(true);
        painter.setPen(pen);
    }
    ~LinePainter() { m_painter.restore(); }
    LinePainter(const LinePainter&) = delete;
    LinePainter& operator=(const LinePainter&) = delete;

private:
    QPainter& m_painter;
};

// The aliased rasterizer puts a point at (x, y) into pixel (floor(x), floor(y)). std::floor is
// a library call on baseline x86-64; this is not, and agrees for the coordinates of a plot.
int PixelOf(double v) {
    constexpr double kFar = 1e9;  // far outside any image; keeps the conversion defined
    v = std::clamp(v, -kFar, kFar);
    const int i = static_cast<int>(v);
    return i - (v < i ? 1 : 0);
}

// A bucket with this many points (decimation leaves at most four) gets a stroke.
constexpr std::ptrdiff_t kDenseColumn = 4;

}  // namespace

void DrawPolyline(QPainter& painter, const LineGeometry& g, const plot::Line& points, const QColor& color) {
    if (points.empty()) return;
    const std::vector<QPointF> pixels = ToPixels(g, points);
    LinePainter lp(painter, g.area, color);
    if (pixels.size() == 1)
        painter.drawPoint(pixels.front());
    else
        painter.drawPolyline(pixels.data(), static_cast<int>(pixels.size()));
}

namespace {

// The image a painter draws into when its pixels can be written directly with the same result:
// a 32-bit image, no transform, no clip, plain source-over, an opaque colour. Else null.
QImage* DirectTarget(QPainter& painter, const QColor& color) {
    QPaintDevice* device = painter.device();
    if (device == nullptr || device->devType() != QInternal::Image) return nullptr;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format f = image->format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    if (image->devicePixelRatio() != 1.0 || !painter.deviceTransform().isIdentity() || painter.hasClipping())
        return nullptr;
    if (painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1.0) return nullptr;
    if (color.alpha() != 255) return nullptr;
    return image;
}

// A point in the rasterizer's fixed point: 1/64 pixel. It lies in pixel (x >> 6, y >> 6).
struct FixedPoint {
    int x;
    int y;
};

// Two points are loaded as one 16-byte vector below.
static_assert(sizeof(plot::Point) == 8 && offsetof(plot::Point, record) == 0 && offsetof(plot::Point, value) == 4);

// The points' pixel positions in the rasterizer's fixed point, floor(64 * position), from the
// very expressions the painter's points come from (ToPixels; the scales as XMapping and
// YMapping compute them), two at a time where SSE2 is there: the same doubles, bit for bit.
#if defined(KX470_AVX2_DISPATCH)
// The scales of ToFixed, for its AVX2 part.
struct FixedScales {
    double x0, xScale, left, hi, yScale, top, display;
};

// The first points of ToFixed four at a time, where the processor has AVX2 (checked at run time;
// the build targets baseline x86-64): the same double operations in the same order (no fused
// multiply-add), so the same positions bit for bit. Returns how many points it converted.
__attribute__((target("avx2"))) std::size_t ToFixedAvx2(const FixedScales& k, const plot::Point* pt, std::size_t n,
                                                        const std::int32_t* runtime, int* fx, int* fy) {
    static constexpr double kFar = 64e7;
    const __m256d vx0 = _mm256_set1_pd(k.x0);
    const __m256d vxScale = _mm256_set1_pd(k.xScale);
    const __m256d vLeft = _mm256_set1_pd(k.left);
    const __m256d vHi = _mm256_set1_pd(k.hi);
    const __m256d vyScale = _mm256_set1_pd(k.yScale);
    const __m256d vTop = _mm256_set1_pd(k.top);
    const __m256d vDisplay = _mm256_set1_pd(k.display);
    const __m256d v64 = _mm256_set1_pd(64.0);
    const __m256d vFar = _mm256_set1_pd(kFar);
    const __m256d vNear = _mm256_set1_pd(-kFar);
    const __m256i evenLanes = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const __m256i oddLanes = _mm256_setr_epi32(1, 3, 5, 7, 1, 3, 5, 7);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256i four = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pt + i));
        const __m128i records = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(four, evenLanes));
        const __m256d rx =
            runtime == nullptr
                ? _mm256_cvtepi32_pd(records)
                : _mm256_cvtepi32_pd(_mm_setr_epi32(runtime[pt[i].record], runtime[pt[i + 1].record],
                                                    runtime[pt[i + 2].record], runtime[pt[i + 3].record]));
        const __m256i signExtended = _mm256_srai_epi32(_mm256_slli_epi32(four, 16), 16);
        const __m256d value =
            _mm256_cvtepi32_pd(_mm256_castsi256_si128(_mm256_permutevar8x32_epi32(signExtended, oddLanes)));
        const __m256d x = _mm256_add_pd(vLeft, _mm256_mul_pd(_mm256_sub_pd(rx, vx0), vxScale));
        const __m256d y =
            _mm256_add_pd(vTop, _mm256_mul_pd(_mm256_sub_pd(vHi, _mm256_mul_pd(value, vDisplay)), vyScale));
        // floor(64 * position), kept far inside int range (written out: a lambda would not
        // inherit this function's target).
        const __m256d x64 = _mm256_min_pd(_mm256_max_pd(_mm256_mul_pd(x, v64), vNear), vFar);
        const __m256d y64 = _mm256_min_pd(_mm256_max_pd(_mm256_mul_pd(y, v64), vNear), vFar);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(fx + i), _mm256_cvttpd_epi32(_mm256_floor_pd(x64)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(fy + i), _mm256_cvttpd_epi32(_mm256_floor_pd(y64)));
    }
    return i;
}
#endif

void ToFixed(const LineGeometry& g, const plot::Point* pt, std::size_t n, int* fx, int* fy) {
    static constexpr double kFar = 64e7;  // far outside any image; keeps the conversion defined
    const double x0 = g.xMap.x0();
    const double xScale = g.xMap.width() / (g.xMap.x1() - g.xMap.x0());
    const double left = g.areaLeft;
    const double hi = g.yMap.hi();
    const double yScale = (g.yMap.height() - 1) / (g.yMap.hi() - g.yMap.lo());
    const double top = g.yMap.top();
    std::size_t i = 0;
#if defined(KX470_AVX2_DISPATCH)
    if (plot::UseAvx2()) {
        const bool recordAxis = g.x->axis() == plot::XAxis::Record;
        i = ToFixedAvx2({x0, xScale, left, hi, yScale, top, g.displayScale}, pt, n,
                        recordAxis ? nullptr : g.x->runtimeData(), fx, fy);
    }
#endif
#if defined(__SSE2__)
    // The painter may have run in between.
    plot::ClearUpperVectorState();
    const __m128d vx0 = _mm_set1_pd(x0);
    const __m128d vxScale = _mm_set1_pd(xScale);
    const __m128d vLeft = _mm_set1_pd(left);
    const __m128d vHi = _mm_set1_pd(hi);
    const __m128d vyScale = _mm_set1_pd(yScale);
    const __m128d vTop = _mm_set1_pd(top);
    const __m128d vDisplay = _mm_set1_pd(g.displayScale);
    const __m128d v64 = _mm_set1_pd(64.0);
    const __m128d vFar = _mm_set1_pd(kFar);
    const __m128d vNear = _mm_set1_pd(-kFar);
    auto floor64x2 = [&](__m128d v) {
        v = _mm_min_pd(_mm_max_pd(_mm_mul_pd(v, v64), vNear), vFar);
        const __m128i t = _mm_cvttpd_epi32(v);
        // Truncation went up for negative fractions: one less there.
        const __m128i below = _mm_castpd_si128(_mm_cmplt_pd(v, _mm_cvtepi32_pd(t)));
        return _mm_add_epi32(t, _mm_shuffle_epi32(below, _MM_SHUFFLE(3, 3, 2, 0)));
    };
    // Two points in one load: record, value and padding each. The records and the values
    // (sign-extended from their 16 bits) are moved into the low lanes and converted together.
    const bool recordAxis = g.x->axis() == plot::XAxis::Record;
    const std::int32_t* runtime = g.x->runtimeData();
    for (; i + 2 <= n; i += 2) {
        const __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pt + i));
        const __m128i records = _mm_shuffle_epi32(two, _MM_SHUFFLE(3, 1, 2, 0));
        const __m128d rx = recordAxis
                               ? _mm_cvtepi32_pd(records)
                               : _mm_cvtepi32_pd(_mm_set_epi32(0, 0, runtime[pt[i + 1].record], runtime[pt[i].record]));
        const __m128i values = _mm_shuffle_epi32(_mm_srai_epi32(_mm_slli_epi32(two, 16), 16), _MM_SHUFFLE(3, 3, 3, 1));
        const __m128d value = _mm_cvtepi32_pd(values);
        const __m128d x = _mm_add_pd(vLeft, _mm_mul_pd(_mm_sub_pd(rx, vx0), vxScale));
        const __m128d y = _mm_add_pd(vTop, _mm_mul_pd(_mm_sub_pd(vHi, _mm_mul_pd(value, vDisplay)), vyScale));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(fx + i), floor64x2(x));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(fy + i), floor64x2(y));
    }
#endif
    auto floor64 = [](double v) {
        v = std::clamp(v * 64.0, -kFar, kFar);
        const int t = static_cast<int>(v);
        return t - (v < t ? 1 : 0);
    };
    for (; i < n; ++i) {
        fx[i] = floor64(left + (g.x->At(pt[i].record) - x0) * xScale);
        fy[i] = floor64(top + (hi - pt[i].value * g.displayScale) * yScale);
    }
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

// The mask's choice: a where mask is set, else b.
inline int Select(int mask, int a, int b) { return (a & mask) | (b & ~mask); }

// The pixels of the segment from a to b as the aliased rasterizer steps them: along the longer
// axis, one pixel for each pixel centre the segment passes on that axis, the other coordinate in
// 16.16 fixed point at that centre.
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

// The decimated line written straight into a 32-bit image. The line through every record of a
// column with many records inks a contiguous run of rows: from its lowest to its highest point,
// plus its share of the step into it. That step goes from where the rasterizer's last inking
// step ended, which may lie in the column before; its pixels go to the column the rasterizer
// puts them in. Columns with fewer records, and the steps to and from them, are drawn by the
// painter as a polyline, exactly as the line through every record. One pass over the points:
// a column is known to be dense only at its end, so what a dense column needs is gathered for
// every column.
void WriteDecimatedLine(QPainter& painter, QImage& image, const LineGeometry& g, const plot::Line& points) {
    const auto n = static_cast<std::ptrdiff_t>(points.size());
    auto pixelAt = [&](std::ptrdiff_t i) {
        return QPointF(g.areaLeft + g.xMap.ToPixel(g.x->At(points[i].record)),
                       g.yMap.ToPixel(points[i].value * g.displayScale));
    };
    // All points converted in one go, into memory kept from line to line (a full logger's line
    // is some 70 KB of positions, which stay in the second-level cache).
    thread_local std::unique_ptr<int[]> fixedMemory;
    thread_local std::size_t fixedCapacity = 0;
    if (fixedCapacity < 2 * points.size()) {
        fixedCapacity = 2 * points.size();
        fixedMemory.reset(new int[fixedCapacity]);
    }
    int* const fx = fixedMemory.get();
    int* const fy = fx + points.size();
    ToFixed(g, points.data(), points.size(), fx, fy);

    const QRect clip = g.area & image.rect();
    const QRgb ink = painter.pen().color().rgba();
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    auto writeRun = [&](int column, int top, int bottom) __attribute__((always_inline)) {
        // No rows when no step inked a pixel in the column.
        if (column < clip.left() || column > clip.right() || top > bottom) return;
        top = std::max(top, clip.top());
        bottom = std::min(bottom, clip.bottom());
        uchar* p = bits + top * stride + column * static_cast<qsizetype>(sizeof(QRgb));
        for (int y = top; y <= bottom; ++y, p += stride) *reinterpret_cast<QRgb*>(p) = ink;
    };

    std::vector<QPointF> path;
    auto flush = [&] {
        if (path.size() >= 2)
            plot::ClearUpperVectorState(), painter.drawPolyline(path.data(), static_cast<int>(path.size()));
        path.clear();
    };

    // The dense column before the current one, waiting for the step out of it.
    bool pending = false;
    int runColumn = 0;
    int runTop = 0;
    int runBottom = 0;

    // The current column: its points [begin, k), rows, and the first inking step into it when
    // it follows a dense column directly.
    std::ptrdiff_t begin = 0;
    int column = fx[0] >> 6;
    int top = fy[0] >> 6;
    int bottom = top;
    bool joined = false;
    int entered = -1;  // masks, as InkMask's
    FixedPoint stepFrom{};
    FixedPoint stepTo{};
    int step = 0;

    auto endColumn = [&](std::ptrdiff_t end) __attribute__((always_inline)) {
        const bool dense = points[end - 1].record - points[begin].record + 1 >= plot::kWholeColumnRecords;
        if (!dense) {
            if (pending) writeRun(runColumn, runTop, runBottom);
            pending = false;
            if (path.empty() && begin > 0) path.push_back(pixelAt(begin - 1));
            for (std::ptrdiff_t k = begin; k < end; ++k) path.push_back(pixelAt(k));
            return;
        }
        if (joined) {
            if (step) {
                StepSegment(stepFrom, stepTo, [&](int x, int row) {
                    if (x == column) {
                        top = std::min(top, row);
                        bottom = std::max(bottom, row);
                    } else if (x == runColumn) {
                        runTop = std::min(runTop, row);
                        runBottom = std::max(runBottom, row);
                    }
                });
            }
            writeRun(runColumn, runTop, runBottom);
        } else {
            if (pending) writeRun(runColumn, runTop, runBottom);
            // The step from a polyline column, or across empty columns, is the painter's.
            if (begin > 0) {
                if (path.empty()) path.push_back(pixelAt(begin - 1));
                path.push_back(pixelAt(begin));
            }
            flush();
        }
        path.clear();
        pending = true;
        runColumn = column;
        runTop = top;
        runBottom = bottom;
    };

    // Plain integers in the loop over the points: it runs for every point of every channel.
    int ax = fx[0];  // where the rasterizer's last inking step ended
    int ay = fy[0];
    for (std::ptrdiff_t k = 1; k < n; ++k) {
        const int x = fx[k];
        const int y = fy[k];
        if ((x >> 6) != column) {
            endColumn(k);
            // A new column; whether it follows a dense one directly is known now, whether it is
            // dense itself only at its end.
            joined = pending && runColumn == (x >> 6) - 1;
            begin = k;
            column = x >> 6;
            step = 0;
            entered = joined ? 0 : -1;
            // Following a dense column, the rows come from the inking steps only; else the
            // painter's step ends on the first point.
            top = joined ? INT_MAX : y >> 6;
            bottom = joined ? INT_MIN : y >> 6;
            if (!joined) {
                ax = x;
                ay = y;
                continue;
            }
        }
        const bool inks = InkMask({ax, ay}, {x, y}) != 0;
        // A point the rasterizer passes over without inking adds no row of its own.
        top = inks ? std::min(top, y >> 6) : top;
        bottom = inks ? std::max(bottom, y >> 6) : bottom;
        if (inks && entered == 0) {
            // Up to the first inking step, the line still comes from the column before.
            if ((ax >> 6) != column) {
                step = 1;
                stepFrom = {ax, ay};
                stepTo = {x, y};
            }
        }
        entered = entered | -static_cast<int>(inks);
        ax = inks ? x : ax;
        ay = inks ? y : ay;
    }
    endColumn(n);
    if (pending) writeRun(runColumn, runTop, runBottom);
    // The step to a polyline column after the last run column starts at its last point.
    flush();
}

}  // namespace

void DrawDecimatedLine(QPainter& painter, const LineGeometry& g, const plot::Line& points, const QColor& color) {
    if (points.empty()) return;
    if (QImage* direct = DirectTarget(painter, color); direct != nullptr && points.size() > 1) {
        LinePainter lp(painter, g.area, color);
        WriteDecimatedLine(painter, *direct, g, points);
        return;
    }
    const std::vector<QPointF> pixels = ToPixels(g, points);
    LinePainter lp(painter, g.area, color);
    if (pixels.size() == 1) {
        painter.drawPoint(pixels.front());
        return;
    }
    // The polyline runs through every point of sparse columns and through the first and last
    // point of dense ones, so each step between columns is the full line's own segment, drawn
    // with the same neighbours; a dense column's inside is one vertical stroke.
    std::vector<QLine> strokes;
    std::vector<QPointF> path;
    path.reserve(pixels.size());
    const auto n = static_cast<std::ptrdiff_t>(pixels.size());
    for (std::ptrdiff_t i = 0; i < n;) {
        // The decimation's buckets: a dense column whole, else half-pixel groups, whose first and
        // last points carry the steps that the rasterizer puts into the rounded column.
        const int column = PixelOf(pixels[i].x());
        std::ptrdiff_t end = i + 1;
        while (end < n && PixelOf(pixels[end].x()) == column) ++end;
        const bool wholeColumn = points[end - 1].record - points[i].record + 1 >= plot::kWholeColumnRecords;
        if (!wholeColumn) {
            const int half = PixelOf(2.0 * pixels[i].x());
            end = i + 1;
            while (end < n && PixelOf(2.0 * pixels[end].x()) == half) ++end;
        }
        if (wholeColumn || end - i >= kDenseColumn) {
            int top = PixelOf(pixels[i].y());
            int bottom = top;
            for (std::ptrdiff_t k = i + 1; k < end; ++k) {
                top = std::min(top, PixelOf(pixels[k].y()));
                bottom = std::max(bottom, PixelOf(pixels[k].y()));
            }
            // The two halves of a column usually touch: one stroke draws the same pixels.
            QLine* before = strokes.empty() ? nullptr : &strokes.back();
            if (before != nullptr && before->x1() == column && top <= before->y2() + 1 && bottom >= before->y1() - 1) {
                before->setLine(column, std::min(top, before->y1()), column, std::max(bottom, before->y2()));
            } else {
                strokes.emplace_back(column, top, column, bottom);
            }
            path.push_back(pixels[i]);
            path.push_back(pixels[end - 1]);
        } else {
            path.insert(path.end(), pixels.begin() + i, pixels.begin() + end);
        }
        i = end;
    }
    painter.drawPolyline(path.data(), static_cast<int>(path.size()));
    if (!strokes.empty()) painter.drawLines(strokes.data(), static_cast<int>(strokes.size()));
}

void DrawQuickLine(QPainter& painter, const LineGeometry& g, const plot::Line& points, const QColor& color) {
    if (points.empty()) return;
    const std::vector<QPointF> pixels = ToPixels(g, points);
    LinePainter lp(painter, g.area, color);
    if (pixels.size() == 1) {
        painter.drawPoint(pixels.front());
        return;
    }
    std::vector<QLine> strokes;
    std::vector<QPointF> path;
    auto flush = [&] {
        if (path.size() >= 2) painter.drawPolyline(path.data(), static_cast<int>(path.size()));
        path.clear();
    };
    const auto n = static_cast<std::ptrdiff_t>(pixels.size());
    for (std::ptrdiff_t i = 0; i < n;) {
        const int column = PixelOf(pixels[i].x());
        std::ptrdiff_t end = i + 1;
        while (end < n && PixelOf(pixels[end].x()) == column) ++end;
        if (end - i >= 3) {
            int top = PixelOf(pixels[i].y());
            int bottom = top;
            for (std::ptrdiff_t k = i + 1; k < end; ++k) {
                top = std::min(top, PixelOf(pixels[k].y()));
                bottom = std::max(bottom, PixelOf(pixels[k].y()));
            }
            if (i > 0 && PixelOf(pixels[i - 1].x()) == column - 1) {
                const int from = PixelOf(pixels[i - 1].y());
                top = std::min(top, from);
                bottom = std::max(bottom, from);
                flush();
            } else if (i > 0) {
                if (path.empty()) path.push_back(pixels[i - 1]);
                path.push_back(pixels[i]);
                flush();
            }
            strokes.emplace_back(column, top, column, bottom);
        } else {
            if (path.empty() && i > 0) path.push_back(pixels[i - 1]);
            path.insert(path.end(), pixels.begin() + i, pixels.begin() + end);
        }
        i = end;
    }
    flush();
    if (!strokes.empty()) painter.drawLines(strokes.data(), static_cast<int>(strokes.size()));
}

}  // namespace kx470::render
