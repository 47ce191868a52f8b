// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The steps PreparePlot and PaintPlot take for the files laid over the reference
// (PlotView::overlays): their records in view, their values in the value axes, their lines
// traced with the reference's panes and pixel grid, the legend's file key, and the painting.

#include <QFontMetrics>
#include <QPainter>

#include <cstddef>
#include <functional>

#include "render/PlotLayout.h"
#include "render/Theme.h"

namespace kx470::render {

// Each overlaid file's records in view [x0, x1) of the reference's axis, and its shown power
// channels' values where it has no cache. A file whose run time goes backwards is not drawn on
// the run-time axis.
void SpanOverlays(PlotFrame& frame, const PlotView& view, plot::XAxis axis, double x0, double x1);

// Widens a channel's extremes (in shown units) by the overlaid files' values in view.
void WidenByOverlays(const PlotFrame& frame, const PlotView& view, std::size_t channel, double& lo, double& hi);

// The file key's row above the panes, where there are overlays: returns the bounds left for
// the panes below it.
QRect PlaceFileKey(PlotFrame& frame, const PlotView& view, const QRect& bounds, const QFontMetrics& metrics);

// Each overlaid file's lines, traced as the reference's are, on the reference's device grid
// shifted by the file's offset, so that each keeps its exact min/max drawing.
void TraceOverlays(PlotFrame& frame, const PlotView& view);

// The overlaid files' lines in a pane, in the device's pixels, the last file first; color
// gives a channel's colour before the file's share of it.
void PaintOverlayLines(QPainter& painter, const PlotFrame& frame, const Pane& pane,
                       const std::function<QColor(std::size_t)>& color, const PlotColors& colors);

// The file key: for each file a swatch in the text's colour at the file's share, and its label.
void PaintFileKey(QPainter& painter, const PlotFrame& frame, const PlotColors& colors);

}  // namespace kx470::render
