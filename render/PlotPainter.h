// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Draws a plot with QPainter: panes stacked by quantity (AC and DC apart) sharing one x axis,
// 1-2-5 ticks, a legend, the lines' names, and the channels' lines.

#include <QPainter>
#include <QRect>

#include "logfile/LogColumns.h"
#include "plot/DecimationCache.h"
#include "render/PlotLayout.h"

namespace kx470::render {

// Paints a prepared frame with the painter's font. The frame's pixel ratio must be the
// device's (the lines are drawn in its pixels).
void PaintPlot(QPainter& painter, const PlotFrame& frame);

// PreparePlot with the painter's font and its device's pixel ratio, then PaintPlot. cache may
// be null.
void RenderPlot(QPainter& painter, const QRect& bounds, const LogColumns& columns, const PlotView& view,
                const plot::DecimationCache* cache);

}  // namespace kx470::render
