// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/PlotSteps.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "plot/MinMaxPyramid.h"
#include "render/ChannelLine.h"
#include "render/ChannelStyle.h"
#include "render/DirectLabels.h"

namespace kx470::render {

namespace {

// The room above the panes, below them (the x axis's labels and title) and between them, from
// the font's line height.
int TopOf(const QRect& bounds, int lineHeight) { return bounds.top() + lineHeight / 2 + 2; }
// With a line height of 16 this gives 46 rows. PaintXAxis uses 39 of them: the tick marks, one
// line of labels and one line of title, ending 7 + 2 * 16 rows below the pane. Change the two
// together.
int BelowPanes(int lineHeight) { return 2 * lineHeight + 14; }
int GapBetweenPanes(int lineHeight) { return lineHeight; }

// The channels whose names stand beside the panes: those of the panes holding two or more.
std::vector<std::size_t> NamedChannels(const PlotLayout& l) {
    std::vector<std::size_t> named;
    for (const Pane& p : l.panes) {
        // The same test as in NameLines, which places names only in panes with two or more
        // channels; if the two differed, the margin measured in PlaceAreas would not match the
        // names drawn in it.
        if (p.channels.size() > 1) named.insert(named.end(), p.channels.begin(), p.channels.end());
    }
    return named;
}

// Halves go away from zero, so 151.5 becomes 152.
int Round(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

XAxisChoice ChooseXAxis(const LogColumns& columns, const PlotView& view, const plot::DecimationCache* cache) {
    XAxisChoice x{UsableAxis(columns, view.axis, cache), view.x0, view.x1, {}, 0.0, std::nullopt};
    // The view's x0 and x1 are positions on the axis it asked for and mean nothing on another one,
    // so a changed axis starts from a range fitted anew.
    if (x.axis != view.axis) {
        const PlotView fitted = FitView(columns, x.axis);
        x.x0 = fitted.x0;
        x.x1 = fitted.x1;
    }
    // The second condition covers a view that already asks for records because its run time goes
    // backwards: its range is kept, but the title still gives the reason.
    if (x.axis != view.axis || (view.runTimeBackwards && x.axis == plot::XAxis::Record))
        x.title = QStringLiteral("Record (the run time goes backwards)");
    else
        x.title = x.axis == plot::XAxis::Record ? QStringLiteral("Record") : QStringLiteral("Run time");
    // An empty or reversed range becomes one unit wide, 5 to 5 turning into 5 to 6, so that the
    // mappings have a width to scale by. The negated test also catches a NaN end.
    if (!(x.x1 > x.x0)) x.x1 = x.x0 + 1.0;
    if (x.axis == plot::XAxis::Record) x.labelOffset = view.firstRecordNumber;
    // Comes after the range is final, because the clock title is made from x0 and x1. A view that
    // fell back to records gets no clock.
    if (x.axis == plot::XAxis::RunTime && view.clock) {
        x.clock = view.clock;
        x.title = ClockTitle(*view.clock, x.x0, x.x1);
    }
    return x;
}

// Runs before ArrangeLegend and FitValueAxes, which read the pane heights, and before PlaceAreas,
// which keeps each top and height and fills in the rest.
void ArrangePanes(PlotLayout& l, const ChannelSet& shown, const QFontMetrics& metrics) {
    l.panes.clear();
    for (const PaneKind kind : kPaneKinds) {
        Pane pane{kind, {}, {}, {}, {}, {}, {}};
        for (std::size_t c = 0; c < measure::kAllChannelCount; ++c) {
            if (shown[c] && PaneOf(c) == kind) pane.channels.push_back(c);
        }
        if (!pane.channels.empty()) l.panes.push_back(std::move(pane));
    }
    const int lh = metrics.height();
    const int top = TopOf(l.bounds, lh);
    const int gap = GapBetweenPanes(lh);
    const int count = std::max<int>(1, static_cast<int>(l.panes.size()));
    // QRect::bottom() is the last row inside, hence the + 1. Bounds of 600 rows from 0 with a line
    // height of 16 and three panes give (600 - 46 - 10 - 32) / 3 = 170 rows each. The minimum of 8
    // wins over fitting: in very low bounds the stack runs past the bottom edge.
    const int height = std::max(8, (l.bounds.bottom() + 1 - BelowPanes(lh) - top - gap * (count - 1)) / count);
    int y = top;
    for (Pane& p : l.panes) {
        // The width of 1 is a placeholder until PlaceAreas knows how much the tick labels, names
        // and legend take.
        p.area = QRect(l.bounds.left(), y, 1, height);
        y += height + gap;
    }
}

// Weighs two arrangements by the columns each needs, using the pane heights ArrangePanes has set.
// Besides returning the width, it stores the row count, entry height and column width that the
// entries are laid out by.
int ArrangeLegend(PlotLayout& l, const InputNames& names, const QFontMetrics& metrics) {
    const int lh = metrics.height();
    const int entryHeight = lh + 2;
    int nameWidth = 0;
    int shownCount = 0;
    int fullest = 0;
    for (const Pane& p : l.panes) {
        shownCount += static_cast<int>(p.channels.size());
        fullest = std::max(fullest, static_cast<int>(p.channels.size()));
        for (const std::size_t c : p.channels)
            nameWidth = std::max(nameWidth, metrics.horizontalAdvance(LegendName(c, names)));
    }
    const int count = std::max<int>(1, static_cast<int>(l.panes.size()));
    // The panes are equally high, so the first one stands for all of them.
    const int paneHeight = l.panes.empty() ? 8 : l.panes.front().area.height();
    const int plotHeight = count * paneHeight + (count - 1) * GapBetweenPanes(lh);
    const int rowsBeside = std::max(1, paneHeight / entryHeight);
    const int rowsFlowing = std::max(1, plotHeight / entryHeight);
    // Division rounded up. Panes of 170 rows and entries of 18 give 9 rows beside a pane, so a
    // fullest pane of 12 channels needs (12 + 8) / 9 = 2 columns. Three such panes with gaps of 16
    // span 542 rows, or 30 entries, so 20 channels flow in 1 column. That is one column more
    // beside the panes, so the width decides: with columns 100 wide, the bounds must be at least
    // 800 wide.
    const int columnsBeside = (fullest + rowsBeside - 1) / rowsBeside;
    const int columnsFlowing = (shownCount + rowsFlowing - 1) / rowsFlowing;
    // PaintLegend starts an entry's text 24 pixels in, after the swatch; the 12 keeps neighbouring
    // columns apart.
    l.legendColumnWidth = 24 + nameWidth + 12;
    l.legendBesidePanes =
        columnsBeside <= columnsFlowing ||
        (columnsBeside == columnsFlowing + 1 && 4 * columnsBeside * l.legendColumnWidth <= l.bounds.width());
    l.legendRows = l.legendBesidePanes ? rowsBeside : rowsFlowing;
    l.legendEntryHeight = entryHeight;
    // With no channels shown both column counts are 0, and PlaceAreas takes the width 0 as no
    // legend and leaves out its gap too.
    return (l.legendBesidePanes ? columnsBeside : columnsFlowing) * l.legendColumnWidth;
}

int FitValueAxes(PlotLayout& l, const LogColumns& columns, std::size_t first, std::size_t end,
                 const plot::DecimationCache* cache, const plot::PowerColumns& power, const QFontMetrics& metrics,
                 const std::function<void(std::size_t channel, double& lo, double& hi)>& widen) {
    const int lh = metrics.height();
    int labelWidth = 0;
    for (Pane& p : l.panes) {
        double lo = std::numeric_limits<double>::infinity();
        // Starting from an inverted infinite range, the first value sets both ends, and a pane
        // that got no values can still be told by lo > hi.
        double hi = -lo;
        if (first < end) {
            for (const std::size_t c : p.channels) {
                plot::WithChannelValues(c, columns, cache, &power, [&](const auto& v, const auto* pyramid) {
                    // A pyramid answers for the span without visiting each record; without one the
                    // values are scanned.
                    const auto m =
                        pyramid != nullptr ? pyramid->Span(first, end) : plot::ScanMinMax(v.data(), first, end);
                    lo = std::min(lo, m.min * DisplayScale(c));
                    hi = std::max(hi, m.max * DisplayScale(c));
                });
            }
        }
        // Also runs when [first, end) is empty, so widen may receive lo as plus infinity and hi as
        // minus infinity, and other files' values alone can then set the range.
        if (widen) {
            for (const std::size_t c : p.channels) widen(c, lo, hi);
        }
        if (!(lo <= hi)) {
            lo = 0.0;
            hi = 1.0;
        }
        // Allows one tick for each two line heights and 4 pixels: 170 rows at a line height of 16
        // ask for 170 / 36 = 4, and a low pane still asks for 2.
        const ValueRange range = NiceRange(lo, hi, std::max(2, p.area.height() / (2 * lh + 4)));
        p.ticks = range.ticks;
        // Maps the widened range, not the data's own extremes. It stays valid after PlaceAreas,
        // which changes only the area's left and width.
        p.y = {range.lo, range.hi, p.area.top(), p.area.height()};
        for (const double v : p.ticks.values)
            labelWidth = std::max(labelWidth, metrics.horizontalAdvance(TickLabel(v, p.ticks.step)));
    }
    return labelWidth;
}

void PlaceAreas(PlotLayout& l, const XAxisChoice& x, int tickLabelWidth, int legendWidth, const QFontMetrics& metrics,
                double pixelRatio) {
    const int lh = metrics.height();
    const QRect& b = l.bounds;
    l.labelsWidth = LabelMarginWidth(NamedChannels(l), metrics);
    // From the left: the turned pane title (2 pixels in, one line height wide), a gap of 4, the
    // tick labels, then 8 pixels that hold the tick marks. PaintPaneFrame draws by the same
    // distances.
    l.areaLeft = b.left() + lh + 6 + tickLabelWidth + 8;
    const int areaWidth =
        std::max(1, b.right() + 1 - 8 - (legendWidth > 0 ? legendWidth + 8 : 0) - l.labelsWidth - l.areaLeft);
    l.x = {x.x0, x.x1, areaWidth};
    l.axis = x.axis;
    l.xTitle = x.title;
    l.xLabelOffset = x.labelOffset;
    for (Pane& p : l.panes) p.area = QRect(l.areaLeft, p.area.top(), areaWidth, p.area.height());
    const int top = TopOf(b, lh);
    const int bottom = l.panes.empty() ? top : l.panes.back().area.bottom() + 1;
    l.legend = QRect(l.areaLeft + areaWidth + l.labelsWidth + 8, top, legendWidth, bottom - top);

    const double lo = x.x0 + x.labelOffset;
    const double hi = x.x1 + x.labelOffset;
    // Stays empty without a clock, and PaintXAxis then writes each tick's number itself.
    l.xTickLabels.clear();
    if (x.clock) {
        // A label with its date and offset is the widest a clock tick has.
        const int clockLabelWidth = metrics.horizontalAdvance(QStringLiteral("00-00 00:00:00 +00:00"));
        ClockTicks ticks = MakeClockTicks(*x.clock, x.x0, x.x1, std::max(2, areaWidth / (clockLabelWidth + lh)));
        l.xTicks = std::move(ticks.ticks);
        l.xTickLabels = std::move(ticks.labels);
    } else {
        const int xLabelWidth =
            std::max(metrics.horizontalAdvance(TickLabel(lo, 1.0)), metrics.horizontalAdvance(TickLabel(hi, 1.0)));
        // Labels at least a line height apart: a narrow plot (the viewer beside its lists) still
        // gets a few ticks to read positions by.
        l.xTicks = NiceTicks(lo, hi, std::max(2, areaWidth / (xLabelWidth + lh)), 1.0);
    }

    // The device's pixels: edges where the layout's edges fall, rounded.
    l.pixelRatio = pixelRatio;
    // Rounds both edges rather than the width, so the device area ends where the layout's does. At
    // a ratio of 1.5, a left of 101 and a width of 201 give edges 152 and 453, thus 301 pixels;
    // rounding the width to 302 would end one pixel too far.
    l.deviceLeft = Round(l.areaLeft * pixelRatio);
    const int deviceWidth = std::max(1, Round((l.areaLeft + areaWidth) * pixelRatio) - l.deviceLeft);
    l.deviceX = {x.x0, x.x1, deviceWidth};
    for (Pane& p : l.panes) {
        const int top = Round(p.area.top() * pixelRatio);
        // At least 2 rows, because YMapping scales by height - 1, and a single row would give a
        // scale of 0 that ToValue divides by.
        const int height = std::max(2, Round((p.area.bottom() + 1) * pixelRatio) - top);
        p.deviceArea = QRect(l.deviceLeft, top, deviceWidth, height);
        p.deviceY = YMapping(p.y.lo(), p.y.hi(), top, height);
    }
}

bool RecordsApart(const plot::RecordX& x, const plot::XMapping& mapping, std::size_t first, std::size_t end) {
    constexpr double kApart = 2.0;
    first = first > 0 ? first - 1 : 0;
    end = std::min(end + 1, x.size());
    // One record has no neighbour to be too close to, so it counts as apart; no record at all does
    // not.
    if (end <= first + 1) return end > first;
    // Counting first spares the walk through a view with more records than that allows.
    if (static_cast<double>(end - first - 1) * kApart > mapping.width() + 2 * kApart) return false;
    // The count above bounds this walk by the view's width: at 800 pixels at most 402 gaps are
    // looked at, as 403 * 2 exceeds 804. Records sharing one x are 0 pixels apart and end it with
    // false.
    for (std::size_t i = first + 1; i < end; ++i) {
        if (mapping.ToPixel(x.At(i)) - mapping.ToPixel(x.At(i - 1)) < kApart) return false;
    }
    return true;
}

// Needs the device areas and mappings from PlaceAreas, and leaves behind the plan that NameLines
// reads.
void TraceLines(PlotFrame& frame, const LogColumns& columns, const PlotView& view, const plot::DecimationCache* cache) {
    // Clears every line, not just those about to be traced, so a channel no longer in a pane keeps
    // nothing from an earlier use of the frame.
    for (ChannelLine& line : frame.lines) line.clear();
    const PlotLayout& l = frame.layout;
    const plot::RecordX x(columns, l.axis);
    plot::PlanLines(x, l.deviceX, frame.plan);
    // Must follow PlanLines, which sets the records in view, and come before the dashed test below
    // is first called, since that reads frame.dashes.
    frame.dashes = view.dashes && RecordsApart(x, l.deviceX, frame.plan.starts.front(), frame.plan.starts.back());
    // The pyramids belong to the columns they were built from.
    if (cache != nullptr && &cache->columns() != &columns) cache = nullptr;
    const auto dashed = [&](std::size_t c) { return frame.dashes && ChannelDash(c) == LineDash::Dashed; };
    const auto geometry = [&](const Pane& p, std::size_t c) {
        return LineGeometry{p.deviceArea, &x, l.deviceX, l.deviceLeft, p.deviceY, DisplayScale(c)};
    };
    for (const Pane& p : l.panes) {
        // The solid lines' strokes in the order they are drawn (the highlighted line last), so
        // that what later ones cover is not drawn twice; dashed lines draw no strokes.
        std::vector<std::vector<StrokeRows>*> order;
        // Two passes over the channels: what is covered can be told only once the rows of all the
        // pane's solid lines are known, so tracing waits for HideCoveredRows.
        for (const std::size_t c : p.channels) {
            plot::WithChannelValues(c, columns, cache, &frame.power, [&](const auto& v, const auto* pyramid) {
                StrokeRowsOf(v, pyramid, frame.plan, geometry(p, c), frame.spans, frame.rows[c]);
            });
            if (!dashed(c) && frame.highlighted != c) order.push_back(&frame.rows[c]);
        }
        const bool highlightedHere = frame.highlighted && std::find(p.channels.begin(), p.channels.end(),
                                                                    *frame.highlighted) != p.channels.end();
        // This order must match PaintLines; otherwise rows would be dropped under a line that is
        // in fact drawn beneath them.
        if (highlightedHere && !dashed(*frame.highlighted)) order.push_back(&frame.rows[*frame.highlighted]);
        HideCoveredRows(order);
        for (const std::size_t c : p.channels) {
            plot::WithChannelValues(c, columns, cache, &frame.power, [&](const auto& v, const auto*) {
                TraceChannelLine(v, frame.rows[c], frame.plan, geometry(p, c), dashed(c), frame.lines[c]);
            });
        }
    }
}

void NameLines(PlotFrame& frame, const LogColumns& columns, const plot::DecimationCache* cache,
               const QFontMetrics& metrics) {
    if (cache != nullptr && &cache->columns() != &columns) cache = nullptr;
    // Cleared before the early return, so a frame without records shows no old names.
    frame.labels.clear();
    if (frame.noRecords) return;
    const plot::LinePlan& plan = frame.plan;
    const std::uint32_t first = plan.starts.front();
    const std::uint32_t end = plan.starts.back();
    for (const Pane& p : frame.layout.panes) {
        if (p.channels.size() < 2) continue;
        std::vector<LabelAnchor> anchors;
        const auto anchor = [&](std::size_t c) {
            double value = 0.0;
            const bool inView =
                plot::WithChannelValues(c, columns, cache, &frame.power, [&](const auto& v, const auto*) {
                    // With no record in view, the line may still run between record end - 1 and
                    // record end. The crossing is then the fraction of the way at which the name's
                    // value is taken: from 10 to 20 at 0.25 it is 12.5. A negative crossing means
                    // there is nothing to name.
                    if (end > first) {
                        value = v[end - 1];
                    } else if (plan.crossings.back() >= 0.0) {
                        // The line passes the view.
                        value = v[end - 1] + (static_cast<double>(v[end]) - v[end - 1]) * plan.crossings.back();
                    } else {
                        return false;
                    }
                    return true;
                });
            if (!inView) return;
            // Uses the layout's pixels, not the device's, as the names are painted in those. A
            // value beyond the pane's range is held to its top or bottom row.
            const double y = std::floor(p.y.ToPixel(value * DisplayScale(c)));
            anchors.push_back({c, static_cast<int>(std::clamp<double>(y, p.area.top(), p.area.bottom()))});
        };
        const bool highlightedHere = frame.highlighted && std::find(p.channels.begin(), p.channels.end(),
                                                                    *frame.highlighted) != p.channels.end();
        if (highlightedHere) anchor(*frame.highlighted);
        for (const std::size_t c : p.channels) {
            if (!highlightedHere || c != *frame.highlighted) anchor(c);
        }
        const std::vector<DirectLabel> placed = PlaceDirectLabels(p.area, anchors, metrics);
        frame.labels.insert(frame.labels.end(), placed.begin(), placed.end());
    }
}

}  // namespace kx470::render
