// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/ViewRange.h"

#include <algorithm>
#include <utility>

namespace kx470::viewer {

// Works out how far the x axis may be zoomed and panned, and keeps views within that. LimitsOf
// takes the ends from FitView and caps minSpan at the full width, so the span clamps elsewhere get
// their bounds in order. Clamped and ZoomedAround settle the span first and the left end after it;
// Panned keeps the span it is given.
XLimits LimitsOf(const LogColumns& columns, plot::XAxis axis) {
    const render::PlotView fit = render::FitView(columns, axis);
    XLimits l;
    l.lo = fit.x0;
    l.hi = fit.x1;
    const double perRecord = columns.size() > 0 ? (fit.x1 - fit.x0) / static_cast<double>(columns.size()) : 1.0;
    l.minSpan = std::min(l.hi - l.lo, kMinRecords * perRecord);
    return l;
}

render::PlotView Clamped(render::PlotView view, const XLimits& limits) {
    const double full = limits.hi - limits.lo;
    double span = std::clamp(view.x1 - view.x0, limits.minSpan, full);
    if (!(span > 0.0)) span = full;
    const double middle = (view.x0 + view.x1) / 2.0;
    double x0 = middle - span / 2.0;
    x0 = std::clamp(x0, limits.lo, limits.hi - span);
    view.x0 = x0;
    view.x1 = x0 + span;
    if (view.x1 > limits.hi) view.x1 = limits.hi;  // rounding at the right end
    return view;
}

render::PlotView ZoomedAround(render::PlotView view, double anchor, double factor, const XLimits& limits) {
    const double full = limits.hi - limits.lo;
    const double span = std::clamp((view.x1 - view.x0) * factor, limits.minSpan, full);
    // The anchor keeps its share of the view. In a view of 100 to 200 with anchor 125 and factor
    // 0.5 the share is 0.25 and the span 50, so the view becomes 112.5 to 162.5.
    const double share = view.x1 > view.x0 ? (anchor - view.x0) / (view.x1 - view.x0) : 0.5;
    double x0 = anchor - share * span;
    x0 = std::clamp(x0, limits.lo, limits.hi - span);
    view.x0 = x0;
    view.x1 = std::min(x0 + span, limits.hi);
    return view;
}

render::PlotView Panned(render::PlotView view, double dx, const XLimits& limits) {
    const double span = view.x1 - view.x0;
    const double x0 = std::clamp(view.x0 + dx, limits.lo, limits.hi - span);
    view.x0 = x0;
    view.x1 = std::min(x0 + span, limits.hi);
    return view;
}

render::PlotView ZoomedTo(render::PlotView view, double a, double b, const XLimits& limits) {
    if (a > b) std::swap(a, b);
    view.x0 = a;
    view.x1 = b;
    return Clamped(view, limits);
}

}  // namespace kx470::viewer
