// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Zooming and panning the shared x axis, always inside the data: a view never shows more than
// the whole file, never fewer than kMinRecords records' worth, and never goes past either end.

#include "logfile/LogColumns.h"
#include "render/PlotLayout.h"

namespace kx470::viewer {

// The narrowest view, in records (on the run-time axis the file's mean spacing times this).
inline constexpr double kMinRecords = 10.0;

struct XLimits {
    double lo = 0.0;  // the whole file, as FitView gives it
    double hi = 1.0;
    double minSpan = 1.0;
};

XLimits LimitsOf(const LogColumns& columns, plot::XAxis axis);

// The view moved and sized to fit the limits, keeping its middle where possible.
render::PlotView Clamped(render::PlotView view, const XLimits& limits);
// Zoomed by factor (below 1 zooms in) keeping x value anchor at the same place on screen.
render::PlotView ZoomedAround(render::PlotView view, double anchor, double factor, const XLimits& limits);
// Shifted by dx (x units), stopping at the ends.
render::PlotView Panned(render::PlotView view, double dx, const XLimits& limits);
// Showing [a, b] (either order).
render::PlotView ZoomedTo(render::PlotView view, double a, double b, const XLimits& limits);

}  // namespace kx470::viewer
