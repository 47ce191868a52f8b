// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A channel's line as 1-pixel aliased strokes, clipped to its pane: solid, or dashed where
// records lie far apart.

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRect>

#include <vector>

#include "plot/Decimate.h"
#include "render/ChannelStyle.h"
#include "render/PlotLayout.h"

namespace kx470::render {

// Where a line goes: the pane's plot area and the mappings from a record to a pixel position.
struct LineGeometry {
    QRect area;
    const plot::RecordX* x;
    plot::XMapping xMap;  // relative to areaLeft
    int areaLeft;
    YMapping yMap;
    double displayScale;  // stored value to shown value
};

// Where a point is drawn: the one expression that the painter's points and the line writer's
// fixed-point positions both come from, so both put a point in the same pixel.
inline QPointF PixelPosition(const LineGeometry& g, const plot::Point& p) {
    return {g.areaLeft + g.xMap.ToPixel(g.x->At(p.record)), g.yMap.ToPixel(p.value * g.displayScale)};
}

// Memory the faithful line drawing works in, kept by the caller from line to line (a frame
// keeps one for all its lines) so that drawing allocates only when a line is longer or an image
// wider than before. Its contents mean nothing between calls.
struct LineScratch {
    std::vector<int> fixed;     // the points' positions in the rasterizer's fixed point
    std::vector<QPointF> path;  // the polyline handed to the painter
    std::vector<int> runTop;    // per image column, the rows written straight into it
    std::vector<int> runBottom;
};

// The 1-pixel cosmetic pen of a line (and of its legend swatch): 6 pixels on, 3 off when dashed.
QPen LinePen(const QColor& color, LineDash dash);

// The polyline through every point, dashed, with each point's own pixel inked over it: for
// views whose records lie 2 pixels apart or more (PlotFrame::dashes).
void DrawDashedLine(QPainter& painter, const LineGeometry& g, const plot::Line& points, const QColor& color);

// A plain polyline through the points: what drawing every record means.
void DrawPolyline(QPainter& painter, const LineGeometry& g, const plot::Line& points, const QColor& color);

// How a decimated line is drawn.
enum class LineStyle {
    Faithful,  // the pixels of the line through every record, give or take the rasterizer's quirks
    Quick,     // one stroke a column; steps between columns may move by one pixel
};

// The decimated line, faithful. Into a plain 32-bit QImage (no transform, clip or opacity), a
// pixel column spanning 8 or more records is written straight into the image as one vertical
// run: the rows the rasterizer's steps reach in it, with the step into it split between it and
// the column before as the rasterizer steps it; sparser columns stay QPainter polylines. Onto
// other devices, where a half-pixel bucket holds its four points, the polyline runs only
// through its first and last and its inside is one vertical stroke from its lowest to its
// highest row, which spares the rasterizer a zigzag over the same pixels.
void DrawDecimatedLine(QPainter& painter, const LineGeometry& g, const plot::Line& points, const QColor& color,
                       LineScratch& scratch);
// The same with scratch memory of its own, for a single line.
void DrawDecimatedLine(QPainter& painter, const LineGeometry& g, const plot::Line& points, const QColor& color);

// The decimated line, quick: every pixel column with three or more points is one vertical
// stroke from its lowest to its highest row, including the rows of the step from the column
// before; those rows belong half to that column in the full line, so they may lie one pixel off.
// Columns with fewer points are drawn as the polyline. Meant for a window while the user drags.
void DrawQuickLine(QPainter& painter, const LineGeometry& g, const plot::Line& points, const QColor& color);

}  // namespace kx470::render
