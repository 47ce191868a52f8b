// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One channel's line in a pane, traced from the view's plan (plot/PixelColumns.h) and drawn with
// plain QPainter calls: a vertical stroke for each stroked column, from the column's lowest to
// its highest value, and polylines through records that lie columns apart. Everything in the
// device's own pixels.

#include <QColor>
#include <QLineF>
#include <QPen>
#include <QPointF>
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plot/MinMaxPyramid.h"
#include "plot/PixelColumns.h"
#include "plot/RecordX.h"
#include "plot/XMapping.h"
#include "render/ChannelStyle.h"
#include "render/YMapping.h"

class QPainter;

namespace kx470::render {

// The line as it is drawn, in device pixels inside its pane: the strokes (those of neighbouring
// columns joined into one rectangle where they overlap, which draws the same pixels with fewer
// calls), and the steps over columns without records: solid, each step as a line drawn in
// those columns only (in a column with records the stroke alone decides the pixels); dashed,
// polylines through the records, the dash pattern running on from step to step.
struct ChannelLine {
    std::vector<QRect> strokes;
    struct Step {
        QLineF line;    // cut at the edges of the columns it crosses
        QRect columns;  // those columns, where it is drawn
    };
    std::vector<Step> steps;
    std::vector<QPointF> points;
    std::vector<std::size_t> polylineEnds;  // polyline i is points [polylineEnds[i - 1], polylineEnds[i])
    bool dashed = false;
    void clear();
};

// Where a line goes, in device pixels: its pane's area and the mappings of the plot.
struct LineGeometry {
    QRect area;
    const plot::RecordX* x;
    plot::XMapping xMap;  // relative to left
    int left;
    YMapping yMap;
    double displayScale;  // stored value to shown value
};

// The rows a stroke covers for the line's extremes in a column at pixel positions top <= bottom
// (higher values lie higher up): every row whose centre the line passes, or, where it passes
// none, the row holding the middle. Neighbouring columns' strokes then join as the pixels of a
// 1-pixel line do, and a line that stays within a row is drawn in that row.
struct StrokeRows {
    int top;
    int bottom;
};
StrokeRows RowsOf(double top, double bottom);

// The rows of each of plan.strokes for the channel's values, clipped to its pane (none, top
// after bottom, where the column's range lies beyond it); spans is scratch memory. pyramid may
// be null (the columns' records are then scanned). A file's column or a power column.
template <class T>
void StrokeRowsOf(const std::vector<T>& values, const plot::BasicMinMaxPyramid<T>* pyramid, const plot::LinePlan& plan,
                  const LineGeometry& g, std::vector<plot::StrokeSpan>& spans, std::vector<StrokeRows>& rows);

// The lines of one pane in the order they are drawn, each with the rows of the same strokes:
// a line's rows that lines drawn after it cover entirely at either end are taken off it, and a
// line covered whole loses that stroke. Every pixel ends as it would have; noisy lines over each
// other (a full view of ten DC channels) are then mostly drawn once.
void HideCoveredRows(const std::vector<std::vector<StrokeRows>*>& lines);

// The channel's line from its rows into out (its memory reused), dashed or solid.
template <class T>
void TraceChannelLine(const std::vector<T>& values, const std::vector<StrokeRows>& rows, const plot::LinePlan& plan,
                      const LineGeometry& g, bool dashed, ChannelLine& out);

// The 1-pixel cosmetic pen of a line (and of its legend swatch): 6 pixels on, 3 off when dashed.
QPen LinePen(const QColor& color, LineDash dash);

// Draws the line, the painter's coordinates being device pixels, clipped to area; shifted by
// offset (the highlighted line is drawn four times, shifted right and down by a pixel). Dashed,
// each record's own pixel is inked over the dashes, so a gap never hides a record.
void DrawChannelLine(QPainter& painter, const ChannelLine& line, const QRect& area, const QColor& color,
                     QPoint offset = {});

}  // namespace kx470::render
