// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Draws a plot with QPainter: panes stacked by quantity (AC and DC apart) sharing one x axis,
// 1-2-5 ticks, a legend, and the channels as 1-pixel aliased lines.

#include <QPainter>
#include <QRect>

#include "logfile/LogColumns.h"
#include "plot/Decimate.h"
#include "render/PlotLayout.h"

namespace kx470::render {

// Paints a prepared frame; columns must be the ones it was prepared from.
void PaintPlot(QPainter& painter, const PlotFrame& frame, const LogColumns& columns);

// PreparePlot with the painter's font, then PaintPlot. cache may be null.
void RenderPlot(QPainter& painter, const QRect& bounds, const LogColumns& columns, const PlotView& view,
                const plot::DecimationCache* cache);

}  // namespace kx470::render
