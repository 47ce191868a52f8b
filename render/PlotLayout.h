// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a plot shows and where: the view (x range, axis, channels), the panes with their
// rectangles and value ranges, the mappings between data and pixels, and the lines to draw. A
// viewer window keeps the PlotFrame of its last paint to map the mouse back to a record or a
// value.

#include <QFont>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <bitset>
#include <cstddef>
#include <optional>
#include <vector>

#include "logfile/LogColumns.h"
#include "measure/Channels.h"
#include "measure/Clock.h"
#include "measure/Limits.h"
#include "measure/TimeBase.h"
#include "plot/DecimationCache.h"
#include "plot/PixelColumns.h"
#include "plot/RecordX.h"
#include "plot/XMapping.h"
#include "render/AxisTicks.h"
#include "render/ChannelLine.h"
#include "render/ChannelStyle.h"
#include "render/DirectLabels.h"
#include "render/LimitMarks.h"
#include "render/Overlay.h"
#include "render/Theme.h"
#include "render/YMapping.h"

namespace kx470::render {

// The 40 channels of measure/Channels.h: the file's columns, then each input's power.
using ChannelSet = measure::ChannelSet;

// Names for the inputs, by measure::kInputs' order (an installation's profile); empty where
// none is given. Shown beside the channel's own name in the legend.
using InputNames = std::array<QString, measure::kInputCount>;

// Clock time on the run-time axis: a record's instant is the anchor's plus (its run time - the
// anchor record's) times the time base, within the stretch of run times where the clock is
// known (measure::RecordClock); the ticks are then local dates and times.
struct ClockAxis {
    measure::Instant anchor;
    double anchorRunTime = 0.0;
    measure::TimeBase timeBase;
    double firstRunTime = 0.0;  // the stretch where the clock is known, both included
    double lastRunTime = 0.0;
    QString source;  // "set by hand", "the file's modification time"

    measure::Instant At(double runTime) const;
};

struct PlotView {
    double x0 = 0.0;  // shown x range [x0, x1), in records or run-time counts
    double x1 = 1.0;
    plot::XAxis axis = plot::XAxis::Record;
    // The run time was asked for but goes backwards, so the view is by record (FitView sets it):
    // the axis title says why.
    bool runTimeBackwards = false;
    ChannelSet shown = FileChannels();
    Theme theme = Theme::Light;
    // Drawn last, 2 pixels wide, the other lines dimmed towards the background; for a window
    // to point one line out among many.
    std::optional<std::size_t> highlighted;
    // Dashed channels (ChannelDash) are drawn dashed where records lie 2 pixels apart or more;
    // false draws every line solid.
    bool dashes = true;
    // The number the record axis gives the columns' first record: 1, as the viewer's readout
    // counts, or FROM for columns cut from a file at record FROM.
    double firstRecordNumber = 1.0;
    InputNames inputNames;
    // On the run-time axis, date and time instead of run-time counts.
    std::optional<ClockAxis> clock;
    // A profile's limits: those of shown channels are drawn, with the records outside shaded
    // (LimitMarks.h).
    measure::Limits limits;
    // Other files drawn over this one (at most kMaxOverlaidFiles - 1), and this file's label in
    // the legend's file key, which is shown only with overlays.
    std::vector<OverlayFile> overlays;
    QString label;
};

// The whole file on the given axis, each record inside [x0, x1).
PlotView FitView(const LogColumns& columns, plot::XAxis axis, ChannelSet shown = FileChannels());

// The axis a view can really use: the run time only while it never goes backwards.
plot::XAxis UsableAxis(const LogColumns& columns, plot::XAxis wanted, const plot::DecimationCache* cache);

// One pane of each kind that has a shown channel, its value axis fitted to those channels'
// values in view.
struct Pane {
    PaneKind kind;
    QRect area;  // the plot area, inside the axes
    YMapping y;
    AxisTicks ticks;
    std::vector<std::size_t> channels;  // shown channels drawn in this pane, in file order
    // The same area and mapping in the device's own pixels, where the lines are drawn (the same
    // as area and y at a device pixel ratio of 1).
    QRect deviceArea;
    YMapping deviceY;
};

struct PlotLayout {
    QRect bounds;
    plot::XAxis axis = plot::XAxis::Record;
    plot::XMapping x;  // pixel positions relative to areaLeft
    int areaLeft = 0;
    AxisTicks xTicks;           // in the numbers the axis shows: x + xLabelOffset
    QStringList xTickLabels;    // where not empty, each tick's label (clock time), else TickLabel
    double xLabelOffset = 0.0;  // the record axis numbers records from firstRecordNumber
    QString xTitle;
    QRect legend;  // right of the panes and their line names
    // A plot too narrow for its lines and a legend beside them leaves the legend out: the
    // lines' names beside the panes, and the viewer's lists, still name them.
    bool legendShown = true;
    bool legendBesidePanes = true;  // each pane's entries beside it, else one list down the legend
    int legendRows = 1;             // entries a legend column holds
    int legendColumnWidth = 0;
    int legendEntryHeight = 0;
    int labelsWidth = 0;  // the margin right of the panes for the lines' names (DirectLabels.h)
    std::vector<Pane> panes;
    // The x mapping in the device's own pixels, relative to deviceLeft, and the device pixels a
    // layout pixel stands for.
    double pixelRatio = 1.0;
    plot::XMapping deviceX;
    int deviceLeft = 0;

    double PixelX(double xValue) const { return areaLeft + x.ToPixel(xValue); }
    double XAt(double pixelX) const { return x.ToX(pixelX - areaLeft); }
    // Where a tick of xTicks stands.
    double TickPixelX(double tick) const { return PixelX(tick - xLabelOffset); }
    // The pane under a point, or null between and outside the panes.
    const Pane* PaneAt(QPoint pixel) const;
    // Where the legend shows entry `index` of panes[pane].channels.
    QRect LegendEntry(std::size_t pane, std::size_t index) const;
    // The record whose x lies nearest to pixel column pixelX, if there are records.
    std::optional<std::size_t> RecordAt(const LogColumns& columns, int pixelX) const;
};

// The layout and the lines to draw.
struct PlotFrame {
    PlotLayout layout;
    std::array<ChannelLine, measure::kAllChannelCount> lines;  // of the shown channels; the others empty
    InputNames inputNames;
    bool noRecords = false;
    Theme theme = Theme::Light;
    std::optional<std::size_t> highlighted;
    // Records in view, and their neighbours beyond its edges, lie 2 pixels apart or more, so
    // dashed channels (ChannelDash) are drawn dashed: a dash's gap is then never all there is
    // between two records, and each record's own pixel is inked. In denser views every line is
    // solid.
    bool dashes = false;
    std::vector<DirectLabel> labels;  // of all panes
    LimitMarks limits;                // of the view's limits
    // What the lines were traced with, kept for the next frame's memory.
    plot::LinePlan plan;
    std::vector<plot::StrokeSpan> spans;
    std::array<std::vector<StrokeRows>, measure::kAllChannelCount> rows;
    // Without a cache, the shown power channels' values (measure::PowerColumn).
    plot::PowerColumns power;
    // The overlaid files' lines, by PlotView::overlays, and the legend's file key above the
    // panes: each file's label beside a swatch of its look, the reference's first.
    std::vector<OverlayTrace> overlays;
    QRect fileKey;
    QStringList fileLabels;
};

// cache may be null; then the value ranges and the columns' extremes take a scan of the records
// in view. pixelRatio: device pixels a layout pixel stands for on the device painted on (the
// window's screen); the lines are traced in device pixels.
PlotFrame PreparePlot(const QRect& bounds, const QFont& font, const LogColumns& columns, const PlotView& view,
                      const plot::DecimationCache* cache, double pixelRatio = 1.0);
// The same into an existing frame, reusing its memory (for a window that repaints).
void PreparePlot(PlotFrame& frame, const QRect& bounds, const QFont& font, const LogColumns& columns,
                 const PlotView& view, const plot::DecimationCache* cache, double pixelRatio = 1.0);

}  // namespace kx470::render
