// SPDX-License-Identifier: GPL-3.0-or-later
// The plot as drawn: lines on the pixels the mappings predict, the panes (AC and DC apart) and
// the legend, the empty file, the fall-back when the run time goes backwards, and mapping
// pixels back to records.

#include <gtest/gtest.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <vector>

#include "render/ChannelStyle.h"
#include "render/PlotPainter.h"
#include "tests/render/DrawnPlot.h"
#include "tests/support/ColumnFixtures.h"

namespace kx470::render {

// Log columns built in memory are drawn to an image, and the image is read back pixel by pixel or
// through the layout that came with it. FitView turns the columns and a set of channels into a
// view, Draw paints it, and the Drawn result holds both picture and frame, so expected rows and
// columns come from the mappings of that same frame instead of fixed coordinates. PrintTo stays
// outside the unnamed namespace, where GoogleTest can find it by argument-dependent lookup and
// name panes by title in a failure.
void PrintTo(PaneKind pane, std::ostream* os) { *os << PaneTitle(pane).toStdString(); }

namespace {

// Positions in both LogColumns::channels and kChannels; if the channel order changes, these must
// change with it.
constexpr std::size_t kTemperature = 0;
constexpr std::size_t kBattery = 1;
constexpr std::size_t kAc1Volts = 2;
constexpr std::size_t kAc1Rpm = 4;
constexpr std::size_t kAc2Amps = 6;
constexpr std::size_t kDc1Volts = 8;
constexpr std::size_t kDc1Amps = 9;
constexpr std::size_t kDc3Volts = 12;
constexpr std::size_t kDc10Amps = 27;

// The twelve volts channels: ac1, ac2 and dc1 to dc10.
ChannelSet VoltsChannels() {
    ChannelSet s;
    for (std::size_t c = 0; c < kChannelCount; ++c) {
        // The unit alone does not decide: the battery is left out by its index, so that a case
        // wanting it adds it with set(kBattery).
        if (c != kBattery && kChannels[c].unit == Unit::Volts) s.set(c);
    }
    return s;
}

using test::Constant;
using test::Drawn;

// The default size serves tests whose result does not hang on it; the sag and legend tests pass
// their own.
Drawn Draw(const LogColumns& c, const PlotView& view, QSize size = {900, 500}) { return test::DrawPlot(c, view, size); }

// A position anywhere from 100.0 up to 101.0 belongs to pixel 100. Unlike a plain cast, floor also
// keeps -0.3 out of pixel 0, giving -1.
int Floor(double v) { return static_cast<int>(std::floor(v)); }

TEST(PlotRender, AConstantChannelLiesOnTheRowItsValueMapsTo) {
    LogColumns c = Constant(500, 0);
    c.channels[kDc1Volts].assign(500, 1234);  // 12.34 V
    const Drawn d = Draw(c, FitView(c, plot::XAxis::Record, ChannelSet().set(kDc1Volts)));
    ASSERT_EQ(d.frame.layout.panes.size(), 1u);
    const Pane& pane = d.frame.layout.panes.front();
    EXPECT_EQ(pane.kind, PaneKind::DcVolts);
    EXPECT_LE(pane.y.lo(), 12.34);
    EXPECT_GE(pane.y.hi(), 12.34);
    // ToPixel takes volts, not the stored counts, hence the factor of 0.01.
    const int row = Floor(pane.y.ToPixel(1234 * 0.01));
    // The comparison is with the exact colour, so a line blended with the background would fail
    // the test along its row.
    const QRgb ink = ChannelColor(kDc1Volts).rgb();
    const int first = Floor(d.frame.layout.PixelX(0));
    const int last = Floor(d.frame.layout.PixelX(499));
    EXPECT_EQ(first, pane.area.left());
    // 500 records share fewer than 900 pixels, so one record is under 1.8 pixels wide and the last
    // one starts in one of the final two columns.
    EXPECT_GT(last, pane.area.right() - 3) << "the last record sits one record's width from the right edge";
    for (int x = first; x <= last; ++x) {
        // ASSERT ends the test at the first wrong column instead of reporting hundreds of them.
        ASSERT_EQ(d.image.pixel(x, row), ink) << "column " << x << " row " << row;
        ASSERT_NE(d.image.pixel(x, row - 1), ink) << "column " << x;
        ASSERT_NE(d.image.pixel(x, row + 1), ink) << "column " << x;
    }
}

TEST(PlotRender, AOneRecordSpikeStandsInTheColumnOfItsRecord) {
    // 20000 records in fewer than 900 columns put over 22 in each, so the single high record shows
    // only if the drawing keeps each column's extremes.
    LogColumns c = Constant(20000, 1000);
    c.channels[kAc1Rpm][12345] = 3000;
    const Drawn d = Draw(c, FitView(c, plot::XAxis::Record, ChannelSet().set(kAc1Rpm)));
    const PlotLayout& l = d.frame.layout;
    const Pane& pane = l.panes.front();
    const int column = Floor(l.PixelX(12345));
    // The rpm are stored in whole units, so the count goes to ToPixel without a factor. Rows grow
    // downwards, which makes top smaller than base.
    const int top = Floor(pane.y.ToPixel(3000));
    const int base = Floor(pane.y.ToPixel(1000));
    const QRgb ink = ChannelColor(kAc1Rpm).rgb();
    // Every row between the spike's and the line's, the ends within a pixel (a column is inked
    // where the line passes its rows' centres).
    for (int y = top + 1; y < base; ++y) EXPECT_EQ(d.image.pixel(column, y), ink) << "row " << y;
    EXPECT_TRUE(d.image.pixel(column, top) == ink || d.image.pixel(column, top + 1) == ink);
    // The slopes to and from the spike may touch the columns directly beside it, so the check
    // looks two columns away.
    EXPECT_NE(d.image.pixel(column - 2, top), ink);
    EXPECT_NE(d.image.pixel(column + 2, top), ink);
    // More than 22 records share the column, so the answer need not be 12345 itself, only a record
    // drawn in the same column.
    const std::optional<std::size_t> atColumn = l.RecordAt(c, column);
    ASSERT_TRUE(atColumn.has_value());
    EXPECT_EQ(Floor(l.PixelX(static_cast<double>(*atColumn))), column) << "the column maps back to one of its records";
}

TEST(PlotRender, PanesAppearForShownChannelsOnlyInTheirFixedOrder) {
    struct Case {
        ChannelSet shown;
        std::vector<PaneKind> panes;
    };
    using enum PaneKind;
    // set() without an argument turns on every channel, the computed power ones included, while
    // FileChannels() yields no power panes. The expected lists follow the fixed pane order,
    // whatever order the bits were set in.
    const Case cases[] = {
        {ChannelSet().set(), {AcVolts, DcVolts, AcAmps, DcAmps, AcPower, DcPower, Speed, Temperature}},
        {FileChannels(), {AcVolts, DcVolts, AcAmps, DcAmps, Speed, Temperature}},
        {ChannelSet().set(measure::PowerChannel(1)).set(measure::PowerChannel(11)), {AcPower, DcPower}},
        {VoltsChannels(), {AcVolts, DcVolts}},
        {ChannelSet().set(kDc1Amps), {DcAmps}},
        {ChannelSet().set(kTemperature).set(kAc1Rpm), {Speed, Temperature}},
        {ChannelSet().set(kBattery).set(kDc10Amps), {DcVolts, DcAmps}},  // the battery is with the DC volts
        {ChannelSet().set(kAc2Amps).set(kDc1Volts).set(kAc1Volts), {AcVolts, DcVolts, AcAmps}},
        {ChannelSet(), {}},
    };
    const LogColumns c = test::RandomWalkColumns(300);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.shown.to_string());
        const Drawn d = Draw(c, FitView(c, plot::XAxis::Record, k.shown));
        const std::vector<Pane>& panes = d.frame.layout.panes;
        std::vector<PaneKind> got;
        // Collects the channels over all panes. The duplicate check in the loop and the comparison
        // with k.shown after it together prove that each shown channel is in exactly one pane.
        ChannelSet drawn;
        for (const Pane& p : panes) {
            got.push_back(p.kind);
            for (const std::size_t ch : p.channels) {
                EXPECT_FALSE(drawn.test(ch)) << "channel " << ch << " in two panes";
                drawn.set(ch);
            }
        }
        EXPECT_EQ(got, k.panes);
        EXPECT_EQ(drawn, k.shown) << "every shown channel in a pane, no other";
        for (std::size_t i = 1; i < panes.size(); ++i) {
            const QRect& a = panes[i - 1].area;
            const QRect& b = panes[i].area;
            EXPECT_EQ(a.left(), b.left()) << "panes share the x axis";
            EXPECT_EQ(a.width(), b.width()) << "panes share the x axis";
            // QRect::bottom() is the last row inside the rectangle, so equal values would already
            // mean a shared row.
            EXPECT_LT(a.bottom(), b.top());
        }
        for (const Pane& p : panes) {
            // PaneAt returns a pointer into the layout's own vector, so p must be a reference to
            // that element; a copy would have another address.
            EXPECT_EQ(d.frame.layout.PaneAt(p.area.center()), &p);
            // For the second pane and those below it, this also requires a free row between
            // neighbours, since the pane above must not claim the point.
            EXPECT_EQ(d.frame.layout.PaneAt(p.area.topLeft() - QPoint(0, 1)), nullptr) << "above the pane";
        }
    }
}

// A full logger whose AC channels read about 230 V and DC channels about 12 V, one of them
// (dc3) sagging by 2 V for a while: at the first view, with the volts shown at 1600 x 900, the
// sag stands tall in a pane fitted to the DC volts alone, and the AC volts have a pane of their
// own fitted to them.
TEST(PlotRender, AcAndDcVoltsHavePanesOfTheirOwnSoADcSagStaysTall) {
    constexpr std::size_t kRecords = 65535;
    // A fixed seed and a plain remainder give the same values with every standard library; the
    // results of the standard distributions may differ between them.
    std::mt19937 rng(470);
    // The remainder runs from 0 to 2 * spread, so the result is centre - spread to centre +
    // spread. For around(1200, 20) that is 1180 to 1220, or 11.80 to 12.20 V.
    const auto around = [&rng](int centre, int spread) {
        return static_cast<std::int16_t>(centre + static_cast<int>(rng() % (2u * spread + 1)) - spread);
    };
    LogColumns c;
    c.runtime = test::CountingRunTime(kRecords, 1000);
    for (std::size_t ch = 0; ch < kChannelCount; ++ch) {
        c.channels[ch].resize(kRecords);
        for (std::int16_t& v : c.channels[ch]) {
            switch (PaneOf(ch)) {
                case PaneKind::AcVolts: v = around(23000, 300); break;
                case PaneKind::DcVolts: v = around(ch == kBattery ? 1300 : 1200, 20); break;
                default: v = around(500, 500); break;
            }
        }
    }
    // 200 counts are 2 V, so dc3 falls to between 9.80 and 10.20 V. The 1000 records fill under 25
    // columns of a 1600 pixel picture.
    for (std::size_t r = 30000; r < 31000; ++r) c.channels[kDc3Volts][r] -= 200;

    struct Case {
        const char* what;
        ChannelSet shown;
    };
    for (const Case& k :
         {Case{"the twelve volts", VoltsChannels()}, Case{"and the battery", VoltsChannels().set(kBattery)}}) {
        SCOPED_TRACE(k.what);
        const Drawn d = Draw(c, FitView(c, plot::XAxis::RunTime, k.shown), {1600, 900});
        const std::vector<Pane>& panes = d.frame.layout.panes;
        ASSERT_EQ(panes.size(), 2u);
        const Pane& ac = panes[0];
        const Pane& dc = panes[1];
        ASSERT_EQ(dc.kind, PaneKind::DcVolts);
        EXPECT_NE(std::find(dc.channels.begin(), dc.channels.end(), kDc3Volts), dc.channels.end());
        // The values in view decide each pane's range.
        EXPECT_LE(dc.y.lo(), 9.80);
        // The upper ends of the generated values: 1300 + 20 counts with the battery, 1200 + 20
        // without it.
        EXPECT_GE(dc.y.hi(), k.shown.test(kBattery) ? 13.20 : 12.20);
        EXPECT_LT(dc.y.hi(), 20.0) << "the DC volts are not drawn on the mains' scale";
        EXPECT_LE(ac.y.lo(), 227.0);
        EXPECT_GE(ac.y.hi(), 233.0);
        // An axis that started at zero would fail here, as the AC values lie between 227 and 233
        // V.
        EXPECT_GT(ac.y.lo(), 100.0) << "the AC volts pane fits its own channels";

        // Rows grow downwards, so the lower voltage has the larger pixel and the span is positive.
        const double span = dc.y.ToPixel(10.0) - dc.y.ToPixel(12.0);
        EXPECT_GE(span, 60.0) << "pixels between 12 V and 10 V";
    }
}

TEST(PlotRender, TheLegendShowsEveryShownChannelBesideThePlot) {
    struct Case {
        QSize size;
        ChannelSet shown;
        bool besidePanes;
    };
    const LogColumns c = test::RandomWalkColumns(300);
    // Beside its pane in two columns, the DC volts would take half of a narrow picture's width.
    const ChannelSet narrow = VoltsChannels().set(kTemperature).set(kAc2Amps);
    // Two pictures have room for each pane's entries beside it; in the other two the legend must
    // fall back to a list that ignores the panes' heights.
    for (const Case& k : {Case{{1920, 1080}, ChannelSet().set(), true}, Case{{1600, 900}, VoltsChannels(), true},
                          Case{{800, 400}, ChannelSet().set(), false}, Case{{500, 500}, narrow, false}}) {
        SCOPED_TRACE(k.size.width());
        const Drawn d = Draw(c, FitView(c, plot::XAxis::Record, k.shown), k.size);
        const PlotLayout& l = d.frame.layout;
        EXPECT_EQ(l.legendBesidePanes, k.besidePanes);
        EXPECT_LE(l.legend.right(), k.size.width() - 1);
        // Gathered over all panes, so that entries of different panes are checked for overlap too.
        std::vector<QRect> entries;
        for (std::size_t i = 0; i < l.panes.size(); ++i) {
            const Pane& p = l.panes[i];
            EXPECT_LT(p.area.right(), l.legend.left());
            for (std::size_t e = 0; e < p.channels.size(); ++e) {
                // The second argument is the position in the pane's channel list, not the channel
                // number.
                const QRect r = l.LegendEntry(i, e);
                EXPECT_TRUE(l.legend.contains(r)) << "channel " << p.channels[e];
                if (l.legendBesidePanes) {
                    EXPECT_GE(r.top(), p.area.top()) << "channel " << p.channels[e] << " beside its pane";
                    EXPECT_LE(r.bottom(), p.area.bottom()) << "channel " << p.channels[e] << " beside its pane";
                }
                // The entry is compared before it is added, otherwise it would intersect itself.
                for (const QRect& other : entries) EXPECT_FALSE(r.intersects(other)) << "channel " << p.channels[e];
                entries.push_back(r);
            }
        }
        EXPECT_EQ(entries.size(), k.shown.count());
    }
}

TEST(PlotRender, AnEmptyFileShowsItsPanesWithANote) {
    const LogColumns empty;
    const Drawn d = Draw(empty, FitView(empty, plot::XAxis::Record, ChannelSet().set()));
    EXPECT_TRUE(d.frame.noRecords);
    ASSERT_EQ(d.frame.layout.panes.size(), kPaneKinds.size());
    for (const Pane& p : d.frame.layout.panes) {
        // The note is text in the middle of the area; its corners stay empty.
        const QRect middle(p.area.center() - QPoint(40, 6), QSize(80, 12));
        // One dark pixel in the box is enough, which leaves the test independent of the font and
        // the wording.
        bool text = false;
        for (int y = middle.top(); y <= middle.bottom(); ++y) {
            for (int x = middle.left(); x <= middle.right(); ++x) text |= qGray(d.image.pixel(x, y)) < 128;
        }
        EXPECT_TRUE(text) << "no note in the " << PaneTitle(p.kind).toStdString() << " pane";
        EXPECT_EQ(d.image.pixel(p.area.left() + 3, p.area.bottom() - 3), QColor(Qt::white).rgb());
    }
    EXPECT_FALSE(d.frame.layout.RecordAt(empty, 100).has_value());
}

TEST(PlotRender, RunTimeThatGoesBackwardsIsDrawnByRecord) {
    LogColumns c = test::RandomWalkColumns(1000);
    // The same columns are drawn before the reset, to show that it is the run time going back that
    // changes the axis.
    const Drawn forward = Draw(c, FitView(c, plot::XAxis::RunTime));
    EXPECT_EQ(forward.frame.layout.axis, plot::XAxis::RunTime);
    EXPECT_EQ(forward.frame.layout.xTitle.toStdString(), "Run time");

    for (std::size_t i = 600; i < c.size(); ++i) c.runtime[i] -= 700;  // the logger was reset
    // The range 0 to 300 is in run time and means nothing once the axis counts records, so the
    // drawing must replace it with 0 to 1000 and not carry it over.
    PlotView view;
    view.axis = plot::XAxis::RunTime;
    view.x0 = 0;
    view.x1 = 300;
    const Drawn back = Draw(c, view);
    EXPECT_EQ(back.frame.layout.axis, plot::XAxis::Record);
    EXPECT_EQ(back.frame.layout.x.x0(), 0.0);
    EXPECT_EQ(back.frame.layout.x.x1(), 1000.0) << "the whole file, by record";
    EXPECT_NE(back.frame.layout.xTitle.toStdString().find("backwards"), std::string::npos);
}

}  // namespace
}  // namespace kx470::render
