// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/LineDrawing.h"

#include <QImage>
#include <QLine>
#include <QPen>
#include <QPointF>

#include <algorithm>
#include <cstddef>

#include "render/ImageLineWriter.h"

namespace kx470::render {

namespace {

std::vector<QPointF> ToPixels(const LineGeometry& g, const plot::Line& points) {
    std::vector<QPointF> pixels;
    pixels.reserve(points.size());
    for (const plot::Point& pt : points) pixels.push_back(PixelPosition(g, pt));
    return pixels;
}

// The painter set up for a line: aliased, 1 pixel, clipped to the pane. Restores on scope exit.
class LinePainter {
public:
    LinePainter(QPainter& painter, const QRect& area, const QColor& color) : m_painter(painter) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setClipRect(area);
        painter.setPen(LinePen(color, LineDash::Solid));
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

QPen LinePen(const QColor& color, LineDash dash) {
    QPen pen(color, 1.0);
    pen.setCosmetic(true);
    if (dash == LineDash::Dashed) pen.setDashPattern({6.0, 3.0});
    return pen;
}

void DrawDashedLine(QPainter& painter, const LineGeometry& g, const plot::Line& points, const QColor& color) {
    if (points.empty()) return;
    const std::vector<QPointF> pixels = ToPixels(g, points);
    LinePainter lp(painter, g.area, color);
    if (pixels.size() > 1) {
        painter.setPen(LinePen(color, LineDash::Dashed));
        painter.drawPolyline(pixels.data(), static_cast<int>(pixels.size()));
    }
    // The pixel the solid line would put each point in; drawPoints rounds to another one.
    for (const QPointF& p : pixels) painter.fillRect(QRect(PixelOf(p.x()), PixelOf(p.y()), 1, 1), color);
}

void DrawPolyline(QPainter& painter, const LineGeometry& g, const plot::Line& points, const QColor& color) {
    if (points.empty()) return;
    const std::vector<QPointF> pixels = ToPixels(g, points);
    LinePainter lp(painter, g.area, color);
    if (pixels.size() == 1)
        painter.drawPoint(pixels.front());
    else
        painter.drawPolyline(pixels.data(), static_cast<int>(pixels.size()));
}

void DrawDecimatedLine(QPainter& painter, const LineGeometry& g, const plot::Line& points, const QColor& color) {
    LineScratch scratch;
    DrawDecimatedLine(painter, g, points, color, scratch);
}

void DrawDecimatedLine(QPainter& painter, const LineGeometry& g, const plot::Line& points, const QColor& color,
                       LineScratch& scratch) {
    if (points.empty()) return;
    if (QImage* direct = DirectTarget(painter, color); direct != nullptr && points.size() > 1) {
        LinePainter lp(painter, g.area, color);
        WriteDecimatedLine(painter, *direct, g, points, scratch);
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
