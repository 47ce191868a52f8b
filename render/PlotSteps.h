// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The steps PreparePlot takes, each deciding one part of a frame, in the order it takes them:
// the x axis, the panes, the legend, the value axes, the areas, the lines and the lines' names.

#include <QFontMetrics>
#include <QString>

#include <cstddef>
#include <functional>

#include "logfile/LogColumns.h"
#include "plot/DecimationCache.h"
#include "plot/RecordX.h"
#include "plot/XMapping.h"
#include "render/ClockTicks.h"
#include "render/PlotLayout.h"

namespace kx470::render {

// The axis a view can use, the x range drawn on it and the axis title: the run time only while
// it never goes backwards, else the whole file by record, and the title says why.
struct XAxisChoice {
    plot::XAxis axis;
    double x0;
    double x1;
    QString title;
    double labelOffset = 0.0;        // what the axis shows for x is x + labelOffset
    std::optional<ClockAxis> clock;  // the run time shown as clock time
};
XAxisChoice ChooseXAxis(const LogColumns& columns, const PlotView& view, const plot::DecimationCache* cache);

// One pane for each kind that has a shown channel, in the fixed order, stacked down the bounds
// with equal heights, above the x axis's labels and title (layout.bounds set). Sets each
// pane's kind, channels, top and height; left and width come with PlaceAreas.
void ArrangePanes(PlotLayout& layout, const ChannelSet& shown, const QFontMetrics& metrics);

// The legend: each pane's channels beside it, in as many columns as the fullest pane needs,
// while those are no more than one list of all channels flowing down the whole height needs, or
// one more where the legend then takes at most a quarter of the width; otherwise that list.
// Returns its width.
// Each entry names its channel and its input's name where there is one (LegendName).
int ArrangeLegend(PlotLayout& layout, const InputNames& names, const QFontMetrics& metrics);

// Each pane's value range fitted to its channels' values in records [first, end), ending on
// ticks; returns the widest tick label.
// cache or power (without a cache: the shown power channels' columns) gives the power values.
// widen, where given, widens a channel's extremes (lo, hi, in shown units) by other files' values.
int FitValueAxes(PlotLayout& layout, const LogColumns& columns, std::size_t first, std::size_t end,
                 const plot::DecimationCache* cache, const plot::PowerColumns& power, const QFontMetrics& metrics,
                 const std::function<void(std::size_t channel, double& lo, double& hi)>& widen = {});

// The plot areas between the tick labels on the left and the lines' names and the legend on the
// right, the x mapping and ticks (dates and times with a clock), the legend's rectangle, and
// the same areas and mappings in the device's pixels.
void PlaceAreas(PlotLayout& layout, const XAxisChoice& x, int tickLabelWidth, int legendWidth,
                const QFontMetrics& metrics, double pixelRatio);

// Whether records [first, end) and their neighbours beyond the view's edges lie 2 pixels apart
// or more: where dashes may be drawn.
bool RecordsApart(const plot::RecordX& x, const plot::XMapping& mapping, std::size_t first, std::size_t end);

// Each shown channel's line in device pixels, and whether dashed channels are drawn dashed
// (view.dashes and RecordsApart); frame.power holds the shown power channels without a cache.
void TraceLines(PlotFrame& frame, const LogColumns& columns, const PlotView& view, const plot::DecimationCache* cache);

// The names of the lines of every pane that holds two or more, right of the pane at each line's
// last value in view (PlaceDirectLabels); the highlighted line's name is kept first.
void NameLines(PlotFrame& frame, const LogColumns& columns, const plot::DecimationCache* cache,
               const QFontMetrics& metrics);

}  // namespace kx470::render
