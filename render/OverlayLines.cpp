// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/OverlayLines.h"

#include <algorithm>

#include "plot/MinMaxPyramid.h"
#include "render/ChannelStyle.h"
#include "render/PlotSteps.h"

namespace kx470::render {

namespace {

// The pyramids belong to the columns they were built from.
const plot::DecimationCache* CacheOf(const OverlayFile& file) {
    // Compared by address: a cache built from another columns object counts as none, and the
    // callers then work from the columns themselves.
    return file.cache != nullptr && &file.cache->columns() == file.columns ? file.cache : nullptr;
}

constexpr int kSwatchWidth = 18;

}  // namespace

// Has to run before the other functions here that walk frame.overlays: it sizes that vector to
// view.overlays, so that one index k means the same file in both. Traces kept from the frame
// before hold on to their buffers, which is why range and power are reset for every file, drawn or
// not.
void SpanOverlays(PlotFrame& frame, const PlotView& view, plot::XAxis axis, double x0, double x1) {
    frame.overlays.resize(view.overlays.size());
    for (std::size_t k = 0; k < view.overlays.size(); ++k) {
        const OverlayFile& file = view.overlays[k];
        OverlayTrace& trace = frame.overlays[k];
        const plot::DecimationCache* cache = CacheOf(file);
        trace.drawn = file.columns != nullptr && UsableAxis(*file.columns, axis, cache) == axis;
        trace.first = trace.end = 0;
        for (auto& column : trace.power) column.clear();
        if (!trace.drawn) continue;
        for (std::size_t input = 0; input < measure::kInputCount; ++input) {
            // Power is worked out here only for a file without a usable cache, and only for shown
            // power channels; WithChannelValues is handed the result later.
            if (cache == nullptr && view.shown.test(measure::PowerChannel(input)))
                trace.power[input] = measure::PowerColumn(*file.columns, input);
        }
        const plot::RecordX rx(*file.columns, axis);
        const double offset = file.offset.On(axis);
        // The offset is what turns the file's x into the reference's, so the view's bounds are
        // taken back by it. With a view from 100 to 160 and an offset of 20, the range starts at
        // the file's first record at 80 or later and ends before its first at 140 or later.
        trace.first = rx.FirstAtOrAfter(x0 - offset);
        trace.end = rx.FirstAtOrAfter(x1 - offset, trace.first);
    }
}

// Only ever widens lo and hi, so the caller must have set both. Files with no record in view are
// skipped, as an empty range has no extremes to add.
void WidenByOverlays(const PlotFrame& frame, const PlotView& view, std::size_t channel, double& lo, double& hi) {
    for (std::size_t k = 0; k < frame.overlays.size(); ++k) {
        const OverlayTrace& trace = frame.overlays[k];
        if (!trace.drawn || trace.first >= trace.end) continue;
        const OverlayFile& file = view.overlays[k];
        plot::WithChannelValues(
            channel, *file.columns, CacheOf(file), &trace.power, [&](const auto& v, const auto* pyramid) {
                // Both ways cover the same records [first, end); without a pyramid they are
                // scanned.
                const auto m = pyramid != nullptr ? pyramid->Span(trace.first, trace.end)
                                                  : plot::ScanMinMax(v.data(), trace.first, trace.end);
                lo = std::min(lo, m.min * DisplayScale(channel));
                hi = std::max(hi, m.max * DisplayScale(channel));
            });
    }
}

QRect PlaceFileKey(PlotFrame& frame, const PlotView& view, const QRect& bounds, const QFontMetrics& metrics) {
    frame.fileLabels.clear();
    frame.fileKey = QRect();
    if (view.overlays.empty()) return bounds;
    // The reference's label goes first, so that an index into fileLabels is also the file number
    // FileShare takes.
    frame.fileLabels << view.label;
    for (const OverlayFile& file : view.overlays) frame.fileLabels << file.label;
    const int height = metrics.height() + 4;
    frame.fileKey = QRect(bounds.left(), bounds.top(), bounds.width(), height);
    // Only the top edge moves: with text 14 pixels high the key takes 18 and the panes get the
    // rest.
    return bounds.adjusted(0, height, 0, 0);
}

void TraceOverlays(PlotFrame& frame, const PlotView& view) {
    const PlotLayout& l = frame.layout;
    for (std::size_t k = 0; k < frame.overlays.size(); ++k) {
        OverlayTrace& trace = frame.overlays[k];
        // Cleared before the skip below, so a file that is no longer drawn keeps no lines from an
        // earlier frame.
        for (ChannelLine& line : trace.lines) line.clear();
        if (!trace.drawn || frame.noRecords) continue;
        const OverlayFile& file = view.overlays[k];
        const plot::DecimationCache* cache = CacheOf(file);
        const plot::RecordX x(*file.columns, l.axis);
        // The reference's device columns in the file's own x: the same pixel grid, so the file's
        // records fall in columns exactly as the reference's would at those x.
        const double offset = file.offset.On(l.axis);
        // Both ends move by the same amount and the width stays: with an offset of 20, the file's
        // record at 95 lands where the reference's x of 115 does.
        const plot::XMapping shifted(l.deviceX.x0() - offset, l.deviceX.x1() - offset, l.deviceX.width());
        plot::PlanLines(x, shifted, trace.plan);
        trace.dashes = view.dashes && RecordsApart(x, shifted, trace.plan.starts.front(), trace.plan.starts.back());
        const auto dashed = [&](std::size_t c) { return trace.dashes && ChannelDash(c) == LineDash::Dashed; };
        for (const Pane& p : l.panes) {
            const auto geometry = [&](std::size_t c) {
                return LineGeometry{p.deviceArea, &x, shifted, l.deviceLeft, p.deviceY, DisplayScale(c)};
            };
            // Two passes over the channels: HideCoveredRows needs the rows of the whole pane
            // before any line is traced from them. Dashed lines stay out of it, since their gaps
            // would let a line beneath show through. Each file is handled alone, so rows are not
            // compared between files.
            std::vector<std::vector<StrokeRows>*> order;
            for (const std::size_t c : p.channels) {
                plot::WithChannelValues(c, *file.columns, cache, &trace.power, [&](const auto& v, const auto* pyramid) {
                    StrokeRowsOf(v, pyramid, trace.plan, geometry(c), trace.spans, trace.rows[c]);
                });
                if (!dashed(c)) order.push_back(&trace.rows[c]);
            }
            HideCoveredRows(order);
            for (const std::size_t c : p.channels) {
                plot::WithChannelValues(c, *file.columns, cache, &trace.power, [&](const auto& v, const auto*) {
                    TraceChannelLine(v, trace.rows[c], trace.plan, geometry(c), dashed(c), trace.lines[c]);
                });
            }
        }
    }
}

void PaintOverlayLines(QPainter& painter, const PlotFrame& frame, const Pane& pane,
                       const std::function<QColor(std::size_t)>& color, const PlotColors& colors) {
    if (frame.overlays.empty()) return;
    painter.save();
    const double ratio = frame.layout.pixelRatio;
    // The traced lines are in device pixels; at a ratio of 2, a device x of 300 is drawn at 150 in
    // the painter's own units.
    painter.scale(1.0 / ratio, 1.0 / ratio);
    // Backwards, so that the first overlay ends up above the later ones. Three overlays are
    // painted with shares 0.25, 0.4 and 0.6; k + 1 because file 0 is the reference.
    for (std::size_t k = frame.overlays.size(); k-- > 0;) {
        const OverlayTrace& trace = frame.overlays[k];
        if (!trace.drawn) continue;
        for (const std::size_t c : pane.channels)
            DrawChannelLine(painter, trace.lines[c], pane.deviceArea,
                            Blend(color(c), colors.background, FileShare(k + 1)));
    }
    painter.restore();
}

// The strip's height comes from the metrics given to PlaceFileKey, so the painter's font should be
// the one those were made for.
void PaintFileKey(QPainter& painter, const PlotFrame& frame, const PlotColors& colors) {
    if (frame.fileLabels.isEmpty()) return;
    const QRect& key = frame.fileKey;
    const QFontMetrics fm(painter.font());
    const int middle = key.top() + key.height() / 2;
    int x = frame.layout.areaLeft;
    for (qsizetype k = 0; k < frame.fileLabels.size(); ++k) {
        const QString text = k == 0 ? frame.fileLabels[k] + QStringLiteral(" (reference)") : frame.fileLabels[k];
        const int width = kSwatchWidth + 6 + fm.horizontalAdvance(text);
        // The first entry that does not fit ends the key, even if a shorter one after it would, so
        // the entries shown are always the first files in order.
        if (x + width > key.right()) break;
        painter.fillRect(QRect(x, middle - 2, kSwatchWidth, 4),
                         Blend(colors.text, colors.background, FileShare(static_cast<std::size_t>(k))));
        painter.setPen(colors.text);
        painter.drawText(QRect(x + kSwatchWidth + 6, key.top(), width, key.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text);
        x += width + 2 * fm.height();
    }
}

}  // namespace kx470::render
