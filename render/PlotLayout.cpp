// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/PlotLayout.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <limits>

#include "plot/MinMaxPyramid.h"
#include "render/ChannelStyle.h"

namespace kx470::render {

namespace {

// First record whose x is not below value (x never decreases along the records).
std::size_t FirstAtOrAfter(const plot::RecordX& x, double value) {
    std::size_t lo = 0;
    std::size_t hi = x.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (x.At(mid) < value)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

struct ValueSpan {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
};

// The shown values' extremes over records [begin, end), the value axis's range. It does not
// depend on the pixel width, so it can be known before the axis labels decide the width.
ValueSpan ChannelSpan(const LogColumns& columns, std::size_t channel, std::size_t begin, std::size_t end,
                      const plot::DecimationCache* cache) {
    ValueSpan s;
    if (begin >= end) return s;
    const std::vector<std::int16_t>& v = columns.channels[channel];
    const plot::Extremes e =
        cache != nullptr ? cache->pyramid(channel).Query(begin, end) : plot::ScanExtremes(v.data(), begin, end);
    s.lo = v[e.minAt] * DisplayScale(channel);
    s.hi = v[e.maxAt] * DisplayScale(channel);
    return s;
}

// Whether consecutive records from the one before the view to the one after it lie at least 2
// pixels apart; counting first spares the walk through a view with more records than that allows.
bool RecordsApart(const plot::RecordX& rx, const PlotLayout& l, std::size_t begin, std::size_t end) {
    constexpr double kApart = 2.0;
    begin = begin > 0 ? begin - 1 : 0;
    end = std::min(end + 1, rx.size());
    if (end <= begin + 1) return end > begin;
    if (static_cast<double>(end - begin - 1) * kApart > l.x.width() + 2 * kApart) return false;
    for (std::size_t i = begin + 1; i < end; ++i) {
        if (l.x.ToPixel(rx.At(i)) - l.x.ToPixel(rx.At(i - 1)) < kApart) return false;
    }
    return true;
}

// Where each shown line of a pane ends in view: its last point left of the pane's right edge,
// moved into the pane.
std::vector<LabelAnchor> LineEnds(const PlotLayout& l, const Pane& pane, const plot::RecordX& rx,
                                  const plot::DecimatedLines& lines) {
    std::vector<LabelAnchor> ends;
    for (const std::size_t c : pane.channels) {
        const plot::Line& line = lines[c];
        for (auto it = line.rbegin(); it != line.rend(); ++it) {
            const double x = std::floor(l.PixelX(rx.At(it->record)));
            if (x > pane.area.right()) continue;
            if (x < pane.area.left()) break;
            const double y = std::floor(pane.y.ToPixel(it->value * DisplayScale(c)));
            ends.push_back({c, QPoint(static_cast<int>(x),
                                      static_cast<int>(std::clamp<double>(y, pane.area.top(), pane.area.bottom())))});
            break;
        }
    }
    return ends;
}

}  // namespace

plot::XAxis UsableAxis(const LogColumns& columns, plot::XAxis wanted, const plot::DecimationCache* cache) {
    if (wanted != plot::XAxis::RunTime) return wanted;
    const bool monotonic = cache != nullptr ? cache->runTimeMonotonic() : plot::RunTimeIsMonotonic(columns.runtime);
    return monotonic ? plot::XAxis::RunTime : plot::XAxis::Record;
}

PlotView FitView(const LogColumns& columns, plot::XAxis axis, ChannelSet shown) {
    PlotView v;
    v.axis = UsableAxis(columns, axis, nullptr);
    v.runTimeBackwards = v.axis != axis;
    v.shown = shown;
    const std::size_t n = columns.size();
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
        v.x1 = last + std::max(spacing, 1.0);
    }
    return v;
}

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
        for (std::size_t p = 0; p < pane; ++p) at += panes[p].channels.size();
    }
    const auto rows = static_cast<std::size_t>(legendRows);
    return QRect(legend.left() + static_cast<int>(at / rows) * legendColumnWidth,
                 rowsTop + static_cast<int>(at % rows) * legendEntryHeight, legendColumnWidth, legendEntryHeight);
}

std::optional<std::size_t> PlotLayout::RecordAt(const LogColumns& columns, int pixelX) const {
    if (columns.size() == 0) return std::nullopt;
    const plot::RecordX rx(columns, axis);
    const double wanted = XAt(pixelX + 0.5);
    const std::size_t after = FirstAtOrAfter(rx, wanted);
    if (after == 0) return 0;
    if (after == rx.size()) return after - 1;
    return wanted - rx.At(after - 1) <= rx.At(after) - wanted ? after - 1 : after;
}

PlotFrame PreparePlot(const QRect& bounds, const QFont& font, const LogColumns& columns, const PlotView& view,
                      const plot::DecimationCache* cache) {
    PlotFrame frame;
    PreparePlot(frame, bounds, font, columns, view, cache);
    return frame;
}

void PreparePlot(PlotFrame& frame, const QRect& bounds, const QFont& font, const LogColumns& columns,
                 const PlotView& view, const plot::DecimationCache* cache) {
    frame.layout = PlotLayout{};
    for (auto& line : frame.lines) line.clear();
    PlotLayout& l = frame.layout;
    l.bounds = bounds;
    frame.decimated = view.decimate;
    frame.quickLines = view.quickLines;
    frame.noRecords = columns.size() == 0;
    frame.theme = view.theme;
    frame.highlighted = view.highlighted;
    frame.dashes = false;
    frame.labels.clear();

    l.axis = UsableAxis(columns, view.axis, cache);
    double x0 = view.x0;
    double x1 = view.x1;
    if (l.axis != view.axis) {
        const PlotView fitted = FitView(columns, l.axis);
        x0 = fitted.x0;
        x1 = fitted.x1;
    }
    if (l.axis != view.axis || (view.runTimeBackwards && l.axis == plot::XAxis::Record))
        l.xTitle = QStringLiteral("Record (the run time goes backwards)");
    else
        l.xTitle = l.axis == plot::XAxis::Record ? QStringLiteral("Record") : QStringLiteral("Run time");
    if (!(x1 > x0)) x1 = x0 + 1.0;

    const QFontMetrics fm(font);
    const int lh = fm.height();

    for (const PaneKind kind : kPaneKinds) {
        Pane pane{kind, {}, {}, {}, {}};
        for (std::size_t c = 0; c < kChannelCount; ++c) {
            if (view.shown[c] && PaneOf(c) == kind) pane.channels.push_back(c);
        }
        if (!pane.channels.empty()) l.panes.push_back(std::move(pane));
    }

    const int top = bounds.top() + lh / 2 + 2;
    const int bottomSpace = 2 * lh + 14;
    const int gap = lh;
    const int paneCount = std::max<int>(1, static_cast<int>(l.panes.size()));
    const int paneHeight = std::max(8, (bounds.bottom() + 1 - bottomSpace - top - gap * (paneCount - 1)) / paneCount);

    // Legend: each pane's channels beside it, in as many columns as the fullest pane needs,
    // while those are no more than one list of all channels flowing down the whole height
    // needs, or one more where the legend then takes at most a quarter of the width; otherwise
    // that list.
    const int entryHeight = lh + 2;
    int nameWidth = 0;
    int shownCount = 0;
    int fullest = 0;
    for (const Pane& p : l.panes) {
        shownCount += static_cast<int>(p.channels.size());
        fullest = std::max(fullest, static_cast<int>(p.channels.size()));
        for (const std::size_t c : p.channels) {
            nameWidth = std::max(nameWidth, fm.horizontalAdvance(QString::fromLatin1(
                                                kChannels[c].name.data(), static_cast<int>(kChannels[c].name.size()))));
        }
    }
    const int plotHeight = paneCount * paneHeight + (paneCount - 1) * gap;
    const int rowsBeside = std::max(1, paneHeight / entryHeight);
    const int rowsFlowing = std::max(1, plotHeight / entryHeight);
    const int columnsBeside = (fullest + rowsBeside - 1) / rowsBeside;
    const int columnsFlowing = (shownCount + rowsFlowing - 1) / rowsFlowing;
    l.legendColumnWidth = 24 + nameWidth + 12;
    l.legendBesidePanes =
        columnsBeside <= columnsFlowing ||
        (columnsBeside == columnsFlowing + 1 && 4 * columnsBeside * l.legendColumnWidth <= bounds.width());
    l.legendRows = l.legendBesidePanes ? rowsBeside : rowsFlowing;
    l.legendEntryHeight = entryHeight;
    const int legendWidth = (l.legendBesidePanes ? columnsBeside : columnsFlowing) * l.legendColumnWidth;

    // Value ranges come from the records in view, so they are known before the width is.
    const plot::RecordX rx(columns, l.axis);
    const std::size_t firstShown = FirstAtOrAfter(rx, x0);
    const std::size_t endShown = FirstAtOrAfter(rx, x1);
    const int maxYIntervals = std::max(2, paneHeight / (2 * lh + 4));
    int labelWidth = 0;
    int y = top;
    for (Pane& p : l.panes) {
        ValueSpan e;
        for (const std::size_t c : p.channels) {
            const ValueSpan ce = ChannelSpan(columns, c, firstShown, endShown, cache);
            e.lo = std::min(e.lo, ce.lo);
            e.hi = std::max(e.hi, ce.hi);
        }
        if (!(e.lo <= e.hi)) e = {0.0, 1.0};
        const ValueRange range = NiceRange(e.lo, e.hi, maxYIntervals);
        p.ticks = range.ticks;
        p.y = {range.lo, range.hi, y, paneHeight};
        for (const double v : p.ticks.values)
            labelWidth = std::max(labelWidth, fm.horizontalAdvance(TickLabel(v, p.ticks.step)));
        y += paneHeight + gap;
    }

    l.areaLeft = bounds.left() + lh + 6 + labelWidth + 8;
    const int areaWidth = std::max(1, bounds.right() + 1 - 8 - (legendWidth > 0 ? legendWidth + 8 : 0) - l.areaLeft);
    l.x = {x0, x1, areaWidth};
    for (Pane& p : l.panes) p.area = QRect(l.areaLeft, p.y.top(), areaWidth, paneHeight);
    l.legend = QRect(l.areaLeft + areaWidth + 8, top, legendWidth, std::max(0, y - gap - top));

    const int xLabelWidth =
        std::max(fm.horizontalAdvance(TickLabel(x0, 1.0)), fm.horizontalAdvance(TickLabel(x1, 1.0)));
    // Labels at least one and a half line heights apart: a narrow plot (the viewer beside its lists) still gets
    // a few ticks to read positions by.
    l.xTicks = NiceTicks(x0, x1, std::max(2, areaWidth / (xLabelWidth + 3 * lh / 2)), 1.0);

    if (frame.noRecords) return;
    if (view.decimate) {
        if (cache != nullptr && &cache->columns() == &columns)
            plot::Decimate(*cache, view.shown, l.axis, l.x, frame.lines);
        else
            plot::Decimate(columns, view.shown, l.axis, l.x, frame.lines);
    } else {
        const plot::Buckets b = plot::BucketRecords(rx, l.x);
        const std::uint32_t begin = b.starts.front() - (b.hasBefore ? 1 : 0);
        const std::uint32_t end = b.starts.back() + (b.hasAfter ? 1 : 0);
        for (std::size_t c = 0; c < kChannelCount; ++c) {
            if (!view.shown[c]) continue;
            for (std::uint32_t r = begin; r < end; ++r) frame.lines[c].push_back({r, columns.channels[c][r]});
        }
    }
    frame.dashes = RecordsApart(rx, l, firstShown, endShown);
    if (frame.dashes) return;
    for (const Pane& p : l.panes) {
        const std::vector<DirectLabel> labels = PlaceDirectLabels(p.area, LineEnds(l, p, rx, frame.lines), fm);
        frame.labels.insert(frame.labels.end(), labels.begin(), labels.end());
    }
}

}  // namespace kx470::render
