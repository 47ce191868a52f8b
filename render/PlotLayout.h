// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a plot shows and where: the view (x range, axis, channels), the panes with their
// rectangles and value ranges, and the mappings between data and pixels. A viewer window keeps
// the PlotFrame of its last paint to map the mouse back to a record or a value.

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

#include <bitset>
#include <cstddef>
#include <optional>
#include <vector>

#include "logfile/LogColumns.h"
#include "plot/Decimate.h"
#include "render/AxisTicks.h"
#include "render/ChannelStyle.h"
#include "render/DirectLabels.h"
#include "render/Theme.h"

namespace kx470::render {

using ChannelSet = std::bitset<kChannelCount>;

struct PlotView {
    double x0 = 0.0;  // shown x range [x0, x1), in records or run-time counts
    double x1 = 1.0;
    plot::XAxis axis = plot::XAxis::Record;
    // The run time was asked for but goes backwards, so the view is by record (FitView sets it):
    // the axis title says why.
    bool runTimeBackwards = false;
    ChannelSet shown = ChannelSet().set();
    // false draws a line through every record in the view: only for comparing with the
    // decimated drawing, it is much slower on a full logger.
    bool decimate = true;
    // Quick draws dense columns as single QPainter strokes, with steps between columns possibly
    // one pixel off; for a window while the user drags. Quicker than faithful lines only where
    // those cannot be written straight into a 32-bit image.
    bool quickLines = false;
    Theme theme = Theme::Light;
    // Drawn last, 2 pixels wide, the other lines dimmed towards the background; for a window
    // to point one line out among many.
    std::optional<std::size_t> highlighted;
};

// The whole file on the given axis, each record inside [x0, x1).
PlotView FitView(const LogColumns& columns, plot::XAxis axis, ChannelSet shown = ChannelSet().set());

// The axis a view can really use: the run time only while it never goes backwards.
plot::XAxis UsableAxis(const LogColumns& columns, plot::XAxis wanted, const plot::DecimationCache* cache);

// Vertical mapping of shown values (volts, not hundredths) to pixel rows of a pane. The aliased
// rasterizer puts a point at y into row floor(y), so lo lands on the pane's bottom row.
class YMapping {
public:
    YMapping() = default;
    YMapping(double lo, double hi, int top, int height)
        : m_lo(lo), m_hi(hi), m_top(top), m_height(height), m_scale((height - 1) / (hi - lo)) {}

    double lo() const { return m_lo; }
    double hi() const { return m_hi; }
    int top() const { return m_top; }
    int height() const { return m_height; }
    double ToPixel(double value) const { return m_top + (m_hi - value) * m_scale; }
    double ToValue(double pixel) const { return m_hi - (pixel - m_top) / m_scale; }

private:
    double m_lo = 0.0;
    double m_hi = 1.0;
    int m_top = 0;
    int m_height = 2;
    double m_scale = 1.0;
};

// One pane of each kind that has a shown channel, its value axis fitted to those channels'
// values in view.
struct Pane {
    PaneKind kind;
    QRect area;  // the plot area, inside the axes
    YMapping y;
    AxisTicks ticks;
    std::vector<std::size_t> channels;  // shown channels drawn in this pane, in file order
};

struct PlotLayout {
    QRect bounds;
    plot::XAxis axis = plot::XAxis::Record;
    plot::XMapping x;  // pixel positions relative to areaLeft
    int areaLeft = 0;
    AxisTicks xTicks;
    QString xTitle;
    QRect legend;                   // right of the panes
    bool legendBesidePanes = true;  // each pane's entries beside it, else one list down the legend
    int legendRows = 1;             // entries a legend column holds
    int legendColumnWidth = 0;
    int legendEntryHeight = 0;
    std::vector<Pane> panes;

    double PixelX(double xValue) const { return areaLeft + x.ToPixel(xValue); }
    double XAt(double pixelX) const { return x.ToX(pixelX - areaLeft); }
    // The pane under a point, or null between and outside the panes.
    const Pane* PaneAt(QPoint pixel) const;
    // Where the legend shows entry `index` of panes[pane].channels.
    QRect LegendEntry(std::size_t pane, std::size_t index) const;
    // The record whose x lies nearest to pixel column pixelX, if there are records.
    std::optional<std::size_t> RecordAt(const LogColumns& columns, int pixelX) const;
};

// The layout and the lines to draw: the decimated lines of the shown channels.
struct PlotFrame {
    PlotLayout layout;
    plot::DecimatedLines lines;
    bool decimated = true;  // lines are decimated (else every record in view)
    bool quickLines = false;
    bool noRecords = false;
    Theme theme = Theme::Light;
    std::optional<std::size_t> highlighted;
    // Records in view lie 2 pixels apart or more, so dashed channels (ChannelDash) are drawn
    // dashed: a dash's gap is then never all there is between two records, and each record's own
    // pixel is inked. In denser views every line is solid, with the pixels of the line through
    // every record, and named by direct labels instead.
    bool dashes = false;
    std::vector<DirectLabel> labels;  // of all panes; none where dashes are drawn
};

// cache may be null; then the value ranges take a scan of the records in view.
PlotFrame PreparePlot(const QRect& bounds, const QFont& font, const LogColumns& columns, const PlotView& view,
                      const plot::DecimationCache* cache);
// The same into an existing frame, reusing its lines' memory (for a window that repaints).
void PreparePlot(PlotFrame& frame, const QRect& bounds, const QFont& font, const LogColumns& columns,
                 const PlotView& view, const plot::DecimationCache* cache);

}  // namespace kx470::render
