// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/PlotLayout.h"

#include <QFontMetrics>

#include <algorithm>

#include "render/OverlayLines.h"
#include "render/PlotSteps.h"

namespace kx470::render {

// Turns a view of the columns into a frame ready to paint, and maps pixels back to panes, legend
// entries and records. FitView makes the starting view, with UsableAxis falling back to the record
// axis where run times go backwards. PreparePlot then runs the steps in sequence: value ranges
// from the records in view, the areas those ranges' labels leave room for, and last the lines,
// names and limit marks. PlotLayout's lookups rely on the geometry these steps stored.
plot::XAxis UsableAxis(const LogColumns& columns, plot::XAxis wanted, const plot::DecimationCache* cache) {
    if (wanted != plot::XAxis::RunTime) return wanted;
    const bool monotonic = cache != nullptr ? cache->runTimeMonotonic() : plot::RunTimeIsMonotonic(columns.runtime);
    return monotonic ? plot::XAxis::RunTime : plot::XAxis::Record;
}

PlotView FitView(const LogColumns& columns, plot::XAxis axis, ChannelSet shown) {
    PlotView v;
    v.axis = UsableAxis(columns, axis, nullptr);
    // UsableAxis changes the axis only when run time was asked for and goes backwards, so a
    // difference means just that.
    v.runTimeBackwards = v.axis != axis;
    v.shown = shown;
    const std::size_t n = columns.size();
    // Without records the default range 0 to 1 stays, and front() and back() below are never
    // called on an empty column.
    if (n == 0) return v;
    if (v.axis == plot::XAxis::Record) {
        v.x0 = 0.0;
        v.x1 = static_cast<double>(n);
    } else {
        // One average record spacing after the last record, as the record axis has.
        const double first = columns.runtime.front();
        const double last = columns.runtime.back();
        const double spacing = n > 1 ? (last - first) / static_cast<double>(n - 1) : 0.0;
        v.x0 = first;
        // Run times 100, 110 and 120 have a spacing of 10 and end the view at 130. The minimum of
        // 1 keeps the last record inside the half-open range when there is a single record or all
        // run times are equal.
        v.x1 = last + std::max(spacing, 1.0);
    }
    return v;
}

// The pointer leads into panes, so it is valid only until the layout is prepared again.
const Pane* PlotLayout::PaneAt(QPoint pixel) const {
    for (const Pane& p : panes) {
        if (p.area.contains(pixel)) return &p;
    }
    return nullptr;
}

QRect PlotLayout::LegendEntry(std::size_t pane, std::size_t index) const {
    std::size_t at = index;
    int rowsTop = legend.top();
    if (legendBesidePanes) {
        rowsTop = panes[pane].area.top();
    } else {
        // In a single list the entries of the earlier panes come first, so their counts are added
        // to the index.
        for (std::size_t p = 0; p < pane; ++p) at += panes[p].channels.size();
    }
    const auto rows = static_cast<std::size_t>(legendRows);
    // Entries fill a column downwards before the next one starts: with 10 rows, entry 13 stands in
    // column 1, row 3.
    return QRect(legend.left() + static_cast<int>(at / rows) * legendColumnWidth,
                 rowsTop + static_cast<int>(at % rows) * legendEntryHeight, legendColumnWidth, legendEntryHeight);
}

std::optional<std::size_t> PlotLayout::RecordAt(const LogColumns& columns, int pixelX) const {
    if (columns.size() == 0) return std::nullopt;
    const plot::RecordX rx(columns, axis);
    // The pixel's centre is looked up, not its left edge.
    const double wanted = XAt(pixelX + 0.5);
    const std::size_t after = rx.FirstAtOrAfter(wanted);
    if (after == 0) return 0;
    if (after == rx.size()) return after - 1;
    // The nearer neighbour wins and a tie goes to the earlier record: with records at 10 and 14,
    // 12 gives the one at 10.
    return wanted - rx.At(after - 1) <= rx.At(after) - wanted ? after - 1 : after;
}

PlotFrame PreparePlot(const QRect& bounds, const QFont& font, const LogColumns& columns, const PlotView& view,
                      const plot::DecimationCache* cache, double pixelRatio) {
    PlotFrame frame;
    PreparePlot(frame, bounds, font, columns, view, cache, pixelRatio);
    return frame;
}

void PreparePlot(PlotFrame& frame, const QRect& bounds, const QFont& font, const LogColumns& columns,
                 const PlotView& view, const plot::DecimationCache* cache, double pixelRatio) {
    // Only the layout starts afresh; the frame's other members are overwritten by the steps below,
    // which lets their memory be reused.
    frame.layout = PlotLayout{};
    const QFontMetrics metrics(font);
    // With other files laid over this one, the legend's file key takes a row above the panes.
    frame.layout.bounds = PlaceFileKey(frame, view, bounds, metrics);
    frame.noRecords = columns.size() == 0;
    frame.theme = view.theme;
    frame.highlighted = view.highlighted;
    frame.inputNames = view.inputNames;
    // The pyramids belong to the columns they were built from; without them the shown power
    // channels are computed for this frame.
    if (cache != nullptr && &cache->columns() != &columns) cache = nullptr;
    for (std::size_t input = 0; input < measure::kInputCount; ++input) {
        // The else branch matters for a reused frame: it drops values computed for an earlier view
        // or file.
        if (cache == nullptr && view.shown.test(measure::PowerChannel(input)))
            frame.power[input] = measure::PowerColumn(columns, input);
        else
            frame.power[input].clear();
    }

    const XAxisChoice x = ChooseXAxis(columns, view, cache);
    ArrangePanes(frame.layout, view.shown, metrics);
    const int legendWidth = ArrangeLegend(frame.layout, view.inputNames, metrics);
    // The value ranges come from the records in view, so they are known before the width is.
    const plot::RecordX rx(columns, x.axis);
    const std::size_t first = rx.FirstAtOrAfter(x.x0);
    // The records in view are [first, end); the search starts at first because the end can't lie
    // before it.
    const std::size_t end = rx.FirstAtOrAfter(x.x1, first);
    // The overlays' records in view have to be known before the value axes are fitted, since widen
    // draws on them.
    SpanOverlays(frame, view, x.axis, x.x0, x.x1);
    const auto widen = [&](std::size_t c, double& lo, double& hi) { WidenByOverlays(frame, view, c, lo, hi); };
    const int tickLabelWidth =
        FitValueAxes(frame.layout, columns, first, end, cache, frame.power, metrics,
                     view.overlays.empty() ? std::function<void(std::size_t, double&, double&)>() : widen);
    const double ratio = pixelRatio > 0.0 ? pixelRatio : 1.0;
    PlaceAreas(frame.layout, x, tickLabelWidth, legendWidth, metrics, ratio);
    // When the panes get less than a third of the width, under 300 of 900 pixels, the legend is
    // dropped and the areas are placed again with its width given back.
    if (legendWidth > 0 && 3 * frame.layout.x.width() < bounds.width()) {
        frame.layout.legendShown = false;
        PlaceAreas(frame.layout, x, tickLabelWidth, 0, metrics, ratio);
    }
    // Tracing waits for the final areas, because the lines are computed in their device pixels.
    TraceLines(frame, columns, view, cache);
    TraceOverlays(frame, view);
    NameLines(frame, columns, cache, metrics);
    PlaceLimitMarks(frame.layout, columns, view.limits, first, end, metrics, frame.limits);
}

}  // namespace kx470::render
