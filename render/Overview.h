// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole file in a strip above a viewer's plot: one channel's line over all its records,
// drawn as every line is drawn (ChannelLine), with the range the plot shows marked and what lies
// outside it dimmed.

#include <QPainter>
#include <QRect>

#include <cstddef>
#include <optional>
#include <vector>

#include "logfile/LogColumns.h"
#include "plot/DecimationCache.h"
#include "plot/PixelColumns.h"
#include "plot/RecordX.h"
#include "plot/XMapping.h"
#include "render/ChannelLine.h"
#include "render/Theme.h"

namespace kx470::render {

struct OverviewFrame {
    QRect bounds;  // the strip
    QRect area;    // where the whole file lies, inside the bounds
    plot::XAxis axis = plot::XAxis::Record;
    plot::XMapping x;  // the whole file over area's columns, relative to area.left()
    double pixelRatio = 1.0;
    std::optional<std::size_t> channel;  // the line drawn; none for a file without records
    Theme theme = Theme::Light;
    ChannelLine line;
    // What the line was traced with, kept for the next frame's memory.
    plot::LinePlan plan;
    std::vector<plot::StrokeSpan> spans;
    std::vector<StrokeRows> rows;

    // The x value at a pixel column of the strip, and back.
    double XAt(double pixelX) const { return x.ToX(pixelX - area.left()); }
    double PixelX(double xValue) const { return area.left() + x.ToPixel(xValue); }
};

// The frame of a strip whose file lies over [left, right] of bounds (the plot's own area, so that
// the two line up), for the channel's line on the axis (the view's: x values as the plot's). x0
// and x1 are the whole file's range on that axis; cache may be null.
void PrepareOverview(OverviewFrame& frame, const QRect& bounds, int left, int right, const LogColumns& columns,
                     plot::XAxis axis, double x0, double x1, std::optional<std::size_t> channel,
                     const plot::DecimationCache* cache, Theme theme, double pixelRatio);

// The strip: background, the line, and the view [viewX0, viewX1) marked with what lies outside
// it dimmed.
void PaintOverview(QPainter& painter, const OverviewFrame& frame, double viewX0, double viewX1);

}  // namespace kx470::render
