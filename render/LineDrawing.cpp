#include "LineDrawing.h"

#include <QLine>
#include <QPen>
#include <QPointF>
#include <algorithm>

namespace kx470::render {

namespace {

std::vector<QPointF> ToPixels(const LineGeometry& g, const std::vector<plot::Point>& points) {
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

// A column with this many points is drawn as one stroke (decimation leaves up to eight).
constexpr std::ptrdiff_t kDenseColumn = 4;

}  // namespace

void DrawPolyline(QPainter& painter, const LineGeometry& g, const std::vector<plot::Point>& points, const QColor& color) {
    if (points.empty()) return;
    const std::vector<QPointF> pixels = ToPixels(g, points);
    LinePainter lp(painter, g.area, color);
    if (pixels.size() == 1) painter.drawPoint(pixels.front());
    else painter.drawPolyline(pixels.data(), static_cast<int>(pixels.size()));
}

void DrawDecimatedLine(QPainter& painter, const LineGeometry& g, const std::vector<plot::Point>& points,
                       const QColor& color) {
    if (points.empty()) return;
    const std::vector<QPointF> pixels = ToPixels(g, points);
    LinePainter lp(painter, g.area, color);
    if (pixels.size() == 1) {
        painter.drawPoint(pixels.front());
        return;
    }
    std::vector<QLine> strokes;
    std::vector<QLineF> steps;
    std::vector<QPointF> path;
    auto flush = [&] {
        if (path.size() >= 2) painter.drawPolyline(path.data(), static_cast<int>(path.size()));
        path.clear();
    };
    const auto n = static_cast<std::ptrdiff_t>(pixels.size());
    int previousColumn = 0;
    bool previousDense = false;
    for (std::ptrdiff_t i = 0; i < n;) {
        const int column = PixelOf(pixels[i].x());
        std::ptrdiff_t end = i + 1;
        while (end < n && PixelOf(pixels[end].x()) == column) ++end;
        const bool dense = end - i >= kDenseColumn;
        if (dense) {
            int top = PixelOf(pixels[i].y());
            int bottom = top;
            for (std::ptrdiff_t k = i + 1; k < end; ++k) {
                top = std::min(top, PixelOf(pixels[k].y()));
                bottom = std::max(bottom, PixelOf(pixels[k].y()));
            }
            flush();
            if (i > 0) {
                // From the neighbour's last point. A step of at most one row between next-door
                // columns inks nothing the two strokes don't; anything else is a real segment.
                const bool nextDoor = previousDense && previousColumn == column - 1;
                const int rise = PixelOf(pixels[i].y()) - PixelOf(pixels[i - 1].y());
                if (!nextDoor || rise < -1 || rise > 1) steps.emplace_back(pixels[i - 1], pixels[i]);
            }
            strokes.emplace_back(column, top, column, bottom);
        } else {
            if (path.empty() && i > 0) path.push_back(pixels[i - 1]);
            path.insert(path.end(), pixels.begin() + i, pixels.begin() + end);
        }
        previousColumn = column;
        previousDense = dense;
        i = end;
    }
    flush();
    if (!steps.empty()) painter.drawLines(steps.data(), static_cast<int>(steps.size()));
    if (!strokes.empty()) painter.drawLines(strokes.data(), static_cast<int>(strokes.size()));
}

}  // namespace kx470::render
