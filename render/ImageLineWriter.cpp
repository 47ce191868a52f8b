// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/ImageLineWriter.h"

#include <QPaintDevice>
#include <QPointF>
#include <QRect>

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>

#include "render/AliasedSteps.h"

namespace kx470::render {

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

namespace {

// The points' positions in the rasterizer's fixed point, from the very positions the painter's
// points get (PixelPosition), all in one go.
void ToFixed(const LineGeometry& g, const plot::Line& points, int* fx, int* fy) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QPointF p = PixelPosition(g, points[i]);
        fx[i] = ToFixedCoordinate(p.x());
        fy[i] = ToFixedCoordinate(p.y());
    }
}

// Columns written together: 16 pixels of 4 bytes are one 64-byte cache line.
constexpr int kTileColumns = 16;

// Writes the runs of rows that runTop and runBottom hold for image columns [first, last] (none
// where top > bottom), all inside clip. Written a column at a time, a run touches a new cache
// line of the image for every pixel; a tile of columns written row by row touches each of its
// lines once, which matters where lines are inked from top to bottom (see bench/README.md).
void WriteRuns(QImage& image, QRgb ink, const QRect& clip, const int* runTop, const int* runBottom, int first,
               int last) {
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    auto rowAt = [&](int y) { return reinterpret_cast<QRgb*>(bits + y * stride); };
    for (int tile = first / kTileColumns * kTileColumns; tile <= last; tile += kTileColumns) {
        if (tile < clip.left() || tile + kTileColumns - 1 > clip.right()) {
            // A tile reaching out of the pane: its columns one by one, only those inside.
            const int to = std::min(tile + kTileColumns - 1, last);
            for (int x = std::max(tile, first); x <= to; ++x) {
                for (int y = runTop[x]; y <= runBottom[x]; ++y) rowAt(y)[x] = ink;
            }
            continue;
        }
        std::array<int, kTileColumns> top;
        std::array<int, kTileColumns> bottom;
        int fromRow = INT_MAX;
        int toRow = INT_MIN;
        for (int k = 0; k < kTileColumns; ++k) {
            top[k] = runTop[tile + k];
            bottom[k] = runBottom[tile + k];
            fromRow = std::min(fromRow, top[k]);
            toRow = std::max(toRow, bottom[k]);
        }
        // Every pixel of the tile's rows is written, with the ink inside a run and with its own
        // value outside: a loop of fixed length without branches, which the compiler does with
        // vector instructions.
        for (int y = fromRow; y <= toRow; ++y) {
            QRgb* const row = rowAt(y) + tile;
            for (int k = 0; k < kTileColumns; ++k) {
                const QRgb inRun = 0u - static_cast<QRgb>((top[k] <= y) & (y <= bottom[k]));
                row[k] = (ink & inRun) | (row[k] & ~inRun);
            }
        }
    }
}

}  // namespace

void WriteDecimatedLine(QPainter& painter, QImage& image, const LineGeometry& g, const plot::Line& points,
                        LineScratch& scratch) {
    const auto n = static_cast<std::ptrdiff_t>(points.size());
    // All points converted in one go (a full logger's line is some 70 KB of positions, which
    // stay in the second-level cache).
    scratch.fixed.resize(2 * points.size());
    int* const fx = scratch.fixed.data();
    int* const fy = fx + points.size();
    ToFixed(g, points, fx, fy);

    // The runs of the dense columns, per image column, written at the end.
    const QRect clip = g.area & image.rect();
    scratch.runTop.resize(static_cast<std::size_t>(image.width()));
    scratch.runBottom.resize(static_cast<std::size_t>(image.width()));
    int* const columnTop = scratch.runTop.data();
    int* const columnBottom = scratch.runBottom.data();
    std::fill(columnTop + clip.left(), columnTop + clip.right() + 1, INT_MAX);
    std::fill(columnBottom + clip.left(), columnBottom + clip.right() + 1, INT_MIN);
    int firstRun = INT_MAX;
    int lastRun = INT_MIN;
    auto writeRun = [&](int column, int top, int bottom) __attribute__((always_inline)) {
        top = std::max(top, clip.top());
        bottom = std::min(bottom, clip.bottom());
        // No rows when no step inked a pixel in the column.
        if (column < clip.left() || column > clip.right() || top > bottom) return;
        columnTop[column] = top;
        columnBottom[column] = bottom;
        firstRun = std::min(firstRun, column);
        lastRun = std::max(lastRun, column);
    };

    std::vector<QPointF>& path = scratch.path;
    path.clear();
    auto flush = [&] {
        if (path.size() >= 2) painter.drawPolyline(path.data(), static_cast<int>(path.size()));
        path.clear();
    };
    auto pixelAt = [&](std::ptrdiff_t i) { return PixelPosition(g, points[i]); };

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

    // One pass over the points: a column is known to be dense only at its end, so what a dense
    // column needs is gathered for every column.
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
                // The step into the column, its pixels split between it and the column before
                // as the rasterizer puts them.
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

    if (firstRun <= lastRun)
        WriteRuns(image, painter.pen().color().rgba(), clip, columnTop, columnBottom, firstRun, lastRun);
}

}  // namespace kx470::render
