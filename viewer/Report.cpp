// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/Report.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "plot/RecordX.h"
#include "render/ChannelStyle.h"
#include "render/PlotPainter.h"
#include "viewer/Channels.h"
#include "viewer/ValueColumns.h"

namespace kx470::viewer {

namespace {

// A page is printed: dark on white whatever the window's theme.
const QColor kInk(0x20, 0x20, 0x20);
// The rule under the table's heading is lighter than the text, so it separates the rows without
// competing with them.
const QColor kRule(0xa0, 0xa0, 0xa0);
// The cursors differ in lightness, not in hue, so A and B stay distinct on a print without colour.
const QColor kCursorA(0x00, 0x00, 0x00);
const QColor kCursorB(0x60, 0x60, 0x60);

// Lengths on the page in the device's pixels, from points and millimetres.
struct PageScale {
    // Dots per inch of the device drawn on, with 25.4 mm or 72 points to the inch. At 300 dpi
    // Mm(4) is about 47.2 pixels and Pt(9) is 37.5.
    double dpi;
    double Mm(double mm) const { return mm * dpi / 25.4; }
    double Pt(double pt) const { return pt * dpi / 72.0; }
};

// The size is in points, so it becomes pixels only together with a device. Whatever measures text
// in this font has to build its metrics with the painter's device, or the measured widths do not
// match the drawn ones.
QFont PageFont(double points, bool bold = false) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferNoShaping);  // no ligatures: "fi" stays two letters a reader can find
    return font;
}

// The plot lays itself out with a font's metrics without a device (the screen's resolution),
// so it gets a font sized in the page's own pixels: its room for labels then matches their size.
QFont PlotFont(const PageScale& scale, double points) {
    QFont font(QStringLiteral("DejaVu Sans"));
    // 8 points at 300 dpi are 33.3 pixels, rounded to 33. The lower bound of 1 is there because Qt
    // accepts only pixel sizes above zero.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(scale.Pt(points)))));
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// The lines under the title: modification time, the records and their run times, the cursors.
QStringList InfoLines(const ReportContent& content) {
    const LogColumns& columns = *content.columns;
    const FileFacts& facts = content.facts;
    QStringList lines;
    if (content.modified.isValid()) {
        lines << QStringLiteral("Modified %1").arg(content.modified.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    // An empty range has no first or last run time to read, and last - 1 would wrap around at 0,
    // so everything that indexes the columns stays inside this branch.
    if (content.first < content.last) {
        // Records are counted from 1 for the reader: [0, 100) reads "Records 1 to 100", as the
        // exclusive end counted from 0 is the inclusive end counted from 1. The two texts go in
        // with one arg call, so a percent sign in the first is not taken for a place marker of the
        // second.
        lines << QStringLiteral("Records %1 to %2 of %3, run time %4 to %5, %6; %7")
                     .arg(content.first + 1)
                     .arg(content.last)
                     .arg(columns.size())
                     .arg(columns.runtime[content.first])
                     .arg(columns.runtime[content.last - 1])
                     .arg(SpanOfRecords(columns, content.first, content.last, facts.timeBase.timeBase),
                          TimeBaseText(facts.timeBase));
        if (facts.clock) {
            lines << QStringLiteral("First record %1; last record %2")
                         .arg(QString::fromStdString(facts.clock->Text(content.first)),
                              QString::fromStdString(facts.clock->Text(content.last - 1)));
        }
    } else {
        lines << QStringLiteral("No records");
    }
    // Cursor B is handed on only along with A; without A there is no cursor line, even if B is
    // set.
    if (content.cursorA) lines << CursorLines(columns, *content.cursorA, content.cursorB, facts);
    return lines;
}

// The table's heading and a row of texts per channel.
struct Table {
    QStringList heading;
    // Runs parallel to rows: channels[r] is the channel of rows[r], from which DrawTable takes the
    // colour of the row's swatch.
    std::vector<std::size_t> channels;
    std::vector<QStringList> rows;
};

// The table as the window's shows it: the values at the cursors, then the statistics of A..B
// with cursor B, else of the records in view, each column headed with the records it is of.
Table MakeTable(const ReportContent& content) {
    const LogColumns& columns = *content.columns;
    const bool withA = content.cursorA.has_value();
    // B counts only with A. Without A the table falls back to the statistics of the records in
    // view.
    const bool withB = withA && content.cursorB.has_value();
    // The 0 of a missing cursor is never shown, because the columns that read a and b are added
    // only when that cursor is there.
    const std::size_t a = content.cursorA.value_or(0);
    const std::size_t b = content.cursorB.value_or(0);
    // The statistics' records: [first, last).
    const std::size_t first = withB ? std::min(a, b) : content.first;
    // Both cursors' records belong to the range, hence the + 1, and the cursors may stand in
    // either order: A at 20 and B at 5 give [5, 21), 16 records.
    const std::size_t last = withB ? std::max(a, b) + 1 : content.last;
    std::vector<ValueColumn> shown;
    if (withA) shown.push_back(ValueColumn::AtA);
    if (withB) shown.insert(shown.end(), {ValueColumn::AtB, ValueColumn::Difference});
    const render::ChannelSet& channels = content.view.shown;
    // The integral column appears only if at least one shown channel has an integral; otherwise it
    // would be a column of empty cells.
    const bool integrals = [&] {
        for (std::size_t c = 0; c < measure::kAllChannelCount; ++c) {
            if (channels.test(c) && measure::HasIntegral(c)) return true;
        }
        return false;
    }();
    if (withB)
        shown.insert(shown.end(), {ValueColumn::MinAB, ValueColumn::MaxAB, ValueColumn::MeanAB});
    else
        shown.insert(shown.end(), {ValueColumn::MinInView, ValueColumn::MaxInView, ValueColumn::MeanInView});
    if (integrals) shown.push_back(withB ? ValueColumn::IntegralAB : ValueColumn::IntegralInView);
    // The statistics may have no records while the cursors still have values. The range is then
    // passed on as [0, 0), the statistics show a dash and the cursor columns are filled as usual.
    const bool any = first < last;
    // One pass for every channel's integral; exact, as --stats gives them.
    const measure::RangeIntegrals integral =
        measure::Integrate(columns, any ? first : 0, any ? last : 0, content.facts.timeBase.timeBase);
    Table t;
    t.heading << QStringLiteral("Channel");
    for (const ValueColumn column : shown) t.heading << ValueColumnTitle(column);
    for (const std::size_t c : InGroupOrder(channels)) {
        const ChannelStats s = any ? StatsOf(columns, c, first, last) : ChannelStats{};
        const auto at = [&](std::size_t record) { return measure::ValueAt(columns, c, record); };
        QStringList row{ChannelLabel(c, content.facts.names)};
        for (const ValueColumn column : shown) {
            switch (column) {
                case ValueColumn::AtA: row << FormatValue(c, at(a)); break;
                case ValueColumn::AtB: row << FormatValue(c, at(b)); break;
                // B minus A keeps its sign whatever the order of the cursors, unlike the range of
                // the statistics, which is sorted.
                case ValueColumn::Difference: row << FormatDifference(c, at(b) - at(a)); break;
                // The A..B and in-view variants share their cases since s already covers whichever
                // range was chosen above.
                case ValueColumn::MinAB:
                case ValueColumn::MinInView: row << (any ? FormatValue(c, s.min) : QStringLiteral("-")); break;
                case ValueColumn::MaxAB:
                case ValueColumn::MaxInView: row << (any ? FormatValue(c, s.max) : QStringLiteral("-")); break;
                case ValueColumn::MeanAB:
                case ValueColumn::MeanInView: row << (any ? FormatMeanWithUnit(c, s) : QStringLiteral("-")); break;
                case ValueColumn::IntegralAB:
                case ValueColumn::IntegralInView: {
                    const std::optional<double> v = integral.Of(c);
                    // An empty cell means that the channel has no integral, or that there are no
                    // records to integrate.
                    row << (v && any ? FormatIntegral(c, *v) : QString());
                    break;
                }
            }
        }
        // Channel and row are appended together, which keeps the two vectors in step.
        t.channels.push_back(c);
        t.rows.push_back(row);
    }
    return t;
}

// The widths of the table's columns, as DrawTable lays them out.
std::vector<double> ColumnWidths(const Table& t, const QFont& font, const QFont& bold, const QPaintDevice* device) {
    // Measured for the device the table is drawn on. With the metrics of another resolution the
    // texts would not fit their cells.
    const QFontMetricsF fm(font, const_cast<QPaintDevice*>(device));
    const QFontMetricsF bm(bold, const_cast<QPaintDevice*>(device));
    // Swatch size and the 1.6 below have to be the same as in DrawTable: the name starts 1.6
    // swatches in, one for the square and 0.6 as a gap. With a font 20 pixels high that is 12 for
    // the square and 19.2 to the text.
    const double swatch = fm.height() * 0.6;
    std::vector<double> widths(static_cast<std::size_t>(t.heading.size()), 0.0);
    for (qsizetype i = 0; i < t.heading.size(); ++i)
        widths[static_cast<std::size_t>(i)] = bm.horizontalAdvance(t.heading[i]);
    for (const QStringList& row : t.rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            // Rows have a cell for each heading, as MakeTable builds both from the same list of
            // columns, so i stays within widths.
            double& w = widths[static_cast<std::size_t>(i)];
            w = std::max(w, fm.horizontalAdvance(row[i]) + (i == 0 ? swatch * 1.6 : 0.0));
        }
    }
    return widths;
}

// Used to try a font before anything is drawn. The 4 mm between neighbouring columns is the gap of
// DrawTable, and n columns have n - 1 gaps; the "Channel" heading is always there, so the
// subtraction cannot wrap.
double TableWidth(const Table& t, const QFont& font, const QFont& bold, const PageScale& scale,
                  const QPaintDevice* device) {
    const std::vector<double> widths = ColumnWidths(t, font, bold, device);
    double total = 0.0;
    for (const double w : widths) total += w;
    return total + scale.Mm(4) * static_cast<double>(widths.size() - 1);
}

// Draws the table from the area's top.
void DrawTable(QPainter& p, const Table& t, const QRectF& area, const QFont& font, const QFont& bold,
               const PageScale& scale) {
    const QFontMetricsF fm(font, p.device());
    // DrawReport reserves the table's height with the same factor of 1.3; change both together, or
    // the plot and the table no longer share the page as planned.
    const double rowHeight = fm.height() * 1.3;
    const double gap = scale.Mm(4);
    const double swatch = fm.height() * 0.6;
    const std::vector<double> widths = ColumnWidths(t, font, bold, p.device());
    std::vector<double> left(widths.size(), area.left());
    // Each column starts where the one before it ends, plus the gap: widths of 100 and 60 with a
    // gap of 47 put the second column at 147 and the third at 254 from the area's left.
    for (std::size_t i = 1; i < widths.size(); ++i) left[i] = left[i - 1] + widths[i - 1] + gap;
    const double right = std::min(area.right(), left.back() + widths.back());

    const auto cell = [&](std::size_t column, double top) {
        return QRectF(left[column], top, widths[column], rowHeight);
    };
    double y = area.top();
    p.setFont(bold);
    p.setPen(kInk);
    for (std::size_t i = 0; i < widths.size(); ++i) {
        p.drawText(cell(i, y), (i == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                   t.heading[static_cast<qsizetype>(i)]);
    }
    y += rowHeight;
    // A pen of width 0 is cosmetic: one device pixel wide at any resolution.
    p.setPen(QPen(kRule, 0));
    p.drawLine(QPointF(area.left(), y), QPointF(right, y));
    p.setFont(font);
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        const QStringList& row = t.rows[r];
        const QRectF name = cell(0, y);
        // A small square centred on the row's height, in the colour of the row's channel, so that
        // the table also serves as a key to the plot.
        p.fillRect(QRectF(name.left(), name.center().y() - swatch / 2, swatch, swatch),
                   render::ChannelColor(t.channels[r]));
        // The pen still has the grey of the rule when the first row is reached, so the ink is set
        // again before text is drawn.
        p.setPen(kInk);
        p.drawText(name.adjusted(swatch * 1.6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, row[0]);
        for (std::size_t i = 1; i < widths.size(); ++i)
            p.drawText(cell(i, y), Qt::AlignRight | Qt::AlignVCenter, row[static_cast<qsizetype>(i)]);
        y += rowHeight;
    }
}

// The cursors as lines across all panes, each with its letter above.
void DrawCursors(QPainter& p, const render::PlotFrame& frame, const ReportContent& content, const QFont& font) {
    const render::PlotLayout& l = frame.layout;
    // Without a pane there is nothing to draw over, and front() and back() need at least one.
    if (l.panes.empty()) return;
    // Records are placed on the axis the layout was made with, so a cursor falls on the same x as
    // its record's point in the plot.
    const plot::RecordX x(*content.columns, l.axis);
    const int top = l.panes.front().area.top();
    const int bottom = l.panes.back().area.bottom();
    const int left = l.panes.front().area.left();
    const int right = l.panes.front().area.right();
    p.setFont(font);
    const QFontMetricsF fm(font, p.device());
    const auto draw = [&](std::optional<std::size_t> record, const QColor& color, const QString& letter) {
        if (!record) return;
        // Rounded down to a whole pixel so that the line is drawn at one pixel column rather than
        // between two.
        const double at = std::floor(l.PixelX(x.At(*record)));
        // A cursor on a record outside the plotted range is left out, letter included, instead of
        // being pushed to the edge.
        if (at < left || at > right) return;
        p.setPen(QPen(color, 0));
        p.drawLine(QPointF(at, top), QPointF(at, bottom));
        // The box is two text heights wide, centred on the line, and ends at the top of the first
        // pane, so the letter sits just above its line.
        p.drawText(QRectF(at - fm.height(), top - fm.height(), 2 * fm.height(), fm.height()),
                   Qt::AlignHCenter | Qt::AlignBottom, letter);
    };
    draw(content.cursorA, kCursorA, QStringLiteral("A"));
    // B is drawn only with A, the same rule as in the table and the info lines.
    draw(content.cursorA ? content.cursorB : std::nullopt, kCursorB, QStringLiteral("B"));
}

}  // namespace

// The axis is settled before the range is looked at, so even an empty range returns a view with a
// usable axis and the channels asked for; only x0 and x1 then keep their defaults.
render::PlotView RangeView(const LogColumns& columns, std::size_t first, std::size_t last, plot::XAxis axis,
                           render::ChannelSet shown) {
    render::PlotView v;
    v.axis = render::UsableAxis(columns, axis, nullptr);
    // A different axis than the one asked for is the sign that the run time could not be used, and
    // the view carries that on.
    v.runTimeBackwards = v.axis != axis;
    v.shown = shown;
    if (first >= last) return v;
    if (v.axis == plot::XAxis::Record) {
        // On the record axis the exclusive end is itself the right edge: records [10, 20) give x
        // from 10 to 20.
        v.x0 = static_cast<double>(first);
        v.x1 = static_cast<double>(last);
    } else {
        // One average record spacing after the last record, as FitView leaves.
        const double from = columns.runtime[first];
        const double to = columns.runtime[last - 1];
        const std::size_t n = last - first;
        const double spacing = n > 1 ? (to - from) / static_cast<double>(n - 1) : 0.0;
        // Ten records with run times from 100 to 190 are 10 apart on average, so x goes from 100
        // to 200. A single record, or records of equal run time, have a spacing of 0; the minimum
        // of 1 then keeps the range from being empty.
        v.x0 = from;
        v.x1 = to + std::max(spacing, 1.0);
    }
    return v;
}

// Works down the page with y as the running top edge: title, info lines, plot, table. The table is
// built and measured before the plot is drawn, because its height decides how much room the plot
// gets.
void DrawReport(QPainter& painter, const QRect& page, const ReportContent& content) {
    const PageScale scale{static_cast<double>(painter.device()->logicalDpiY())};
    painter.save();
    painter.fillRect(page, Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, false);

    const QFont title = PageFont(14, true);
    const QFont text = PageFont(9);
    double y = page.top();

    painter.setPen(kInk);
    painter.setFont(title);
    const QFontMetricsF tm(title, painter.device());
    // The title stays on one line. A long one is cut in the middle, which keeps the start of a
    // file name and its extension.
    painter.drawText(QRectF(page.left(), y, page.width(), tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     tm.elidedText(content.title, Qt::ElideMiddle, page.width()));
    y += tm.height() + scale.Mm(2);
    painter.setFont(text);
    const QFontMetricsF fm(text, painter.device());
    for (const QString& line : InfoLines(content)) {
        // A long line wraps at a word rather than leave the page.
        const QRectF room(page.left(), y, page.width(), 4 * fm.height());
        // The text is measured with the same rectangle and flags it is drawn with, so y moves down
        // by the height the wrapped line really took.
        const QRectF used = fm.boundingRect(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, line);
        painter.drawText(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, line);
        y += std::max(fm.height(), used.height());
    }
    y += scale.Mm(4);

    // The table below the plot takes the room its rows need; the plot the rest, at least a
    // third of the page. A table of many channels and columns takes a smaller font, down to
    // 5 points, rather than leave the page.
    const Table table = MakeTable(content);
    QFont small = PageFont(8);
    QFont smallBold = PageFont(8, true);
    // Tries 8, 7.5 and so on to 5 points and stops at the first size that fits in height and
    // width. Halves are exact in binary, so 5.0 itself is tried; if no size fits, small and
    // smallBold stay at 5 points.
    for (double points = 8.0; points >= 5.0; points -= 0.5) {
        small = PageFont(points);
        smallBold = PageFont(points, true);
        const double rows =
            QFontMetricsF(small, painter.device()).height() * 1.3 * static_cast<double>(table.rows.size() + 1);
        const bool fitsHeight = y + page.height() / 3.0 + scale.Mm(6) + rows <= page.bottom();
        if (fitsHeight && TableWidth(table, small, smallBold, scale, painter.device()) <= page.width()) break;
    }
    const double rowHeight = QFontMetricsF(small, painter.device()).height() * 1.3;
    // The + 1 is the heading's row.
    const double tableHeight = rowHeight * static_cast<double>(table.rows.size() + 1);
    // With a page of 1000 pixels from 0, y at 150, a table of 220 and a gap of 50, the plot gets
    // 999 - 150 - 220 - 50 = 579, more than the third of 333.
    const double plotHeight = std::max(page.height() / 3.0, page.bottom() - y - tableHeight - scale.Mm(6));
    const QRect plotArea(page.left(), static_cast<int>(y), page.width(), static_cast<int>(plotHeight));
    // Set before PreparePlot, which is handed the painter's font: layout and painting then start
    // from the same font.
    painter.setFont(PlotFont(scale, 8));
    // Paper is light whatever the window's theme; the highlight is the window's own business.
    render::PlotView view = content.view;
    view.theme = render::Theme::Light;
    view.highlighted.reset();
    const render::PlotFrame frame = render::PreparePlot(plotArea, painter.font(), *content.columns, view, content.cache,
                                                        painter.device()->devicePixelRatioF());
    render::PaintPlot(painter, frame);
    // Drawn after the plot so that the lines lie over the curves, and with the frame's layout,
    // which exists only once PreparePlot has run.
    DrawCursors(painter, frame, content, smallBold);
    y = plotArea.bottom() + scale.Mm(6);

    DrawTable(painter, table, QRectF(page.left(), y, page.width(), page.bottom() - y), small, smallBold, scale);
    painter.restore();
}

}  // namespace kx470::viewer
