// SPDX-License-Identifier: GPL-3.0-or-later
// The plot as drawn: lines on the pixels the mappings predict, panes by unit, the empty file,
// the fall-back when the run time goes backwards, and mapping pixels back to records.

#include <gtest/gtest.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <set>

#include "render/ChannelStyle.h"
#include "render/PlotPainter.h"
#include "tests/support/ColumnFixtures.h"

namespace kx470::render {
namespace {

constexpr std::size_t kDc1Volts = 8;
constexpr std::size_t kAc1Rpm = 4;
constexpr std::size_t kTemperature = 0;

LogColumns Constant(std::size_t count, std::int16_t value) {
    LogColumns c;
    c.runtime = test::CountingRunTime(count);
    for (auto& ch : c.channels) ch.assign(count, value);
    return c;
}

struct Drawn {
    QImage image;
    PlotFrame frame;
};

Drawn Draw(const LogColumns& c, const PlotView& view, QSize size = {900, 500}) {
    Drawn d{QImage(size, QImage::Format_RGB32), {}};
    QPainter p(&d.image);
    p.setFont(QGuiApplication::font());
    d.frame = PreparePlot(d.image.rect(), p.font(), c, view, nullptr);
    PaintPlot(p, d.frame, c);
    return d;
}

int Floor(double v) { return static_cast<int>(std::floor(v)); }

TEST(PlotRender, AConstantChannelLiesOnTheRowItsValueMapsTo) {
    LogColumns c = Constant(500, 0);
    c.channels[kDc1Volts].assign(500, 1234);  // 12.34 V
    const Drawn d = Draw(c, FitView(c, plot::XAxis::Record, ChannelSet().set(kDc1Volts)));
    ASSERT_EQ(d.frame.layout.panes.size(), 1u);
    const Pane& pane = d.frame.layout.panes.front();
    EXPECT_EQ(pane.unit, Unit::Volts);
    EXPECT_LE(pane.y.lo(), 12.34);
    EXPECT_GE(pane.y.hi(), 12.34);
    const int row = Floor(pane.y.ToPixel(1234 * 0.01));
    const QRgb ink = ChannelColor(kDc1Volts).rgb();
    const int first = Floor(d.frame.layout.PixelX(0));
    const int last = Floor(d.frame.layout.PixelX(499));
    EXPECT_EQ(first, pane.area.left());
    EXPECT_GT(last, pane.area.right() - 3) << "the last record sits one record's width from the right edge";
    for (int x = first; x <= last; ++x) {
        ASSERT_EQ(d.image.pixel(x, row), ink) << "column " << x << " row " << row;
        ASSERT_NE(d.image.pixel(x, row - 1), ink) << "column " << x;
        ASSERT_NE(d.image.pixel(x, row + 1), ink) << "column " << x;
    }
}

TEST(PlotRender, AOneRecordSpikeStandsInTheColumnOfItsRecord) {
    LogColumns c = Constant(20000, 1000);
    c.channels[kAc1Rpm][12345] = 3000;
    const Drawn d = Draw(c, FitView(c, plot::XAxis::Record, ChannelSet().set(kAc1Rpm)));
    const PlotLayout& l = d.frame.layout;
    const Pane& pane = l.panes.front();
    const int column = Floor(l.PixelX(12345));
    const int top = Floor(pane.y.ToPixel(3000));
    const int base = Floor(pane.y.ToPixel(1000));
    const QRgb ink = ChannelColor(kAc1Rpm).rgb();
    for (int y = top; y <= base; ++y) EXPECT_EQ(d.image.pixel(column, y), ink) << "row " << y;
    EXPECT_NE(d.image.pixel(column - 2, top), ink);
    EXPECT_NE(d.image.pixel(column + 2, top), ink);
    const std::optional<std::size_t> atColumn = l.RecordAt(c, column);
    ASSERT_TRUE(atColumn.has_value());
    EXPECT_EQ(Floor(l.PixelX(static_cast<double>(*atColumn))), column) << "the column maps back to one of its records";
}

TEST(PlotRender, PanesAppearForShownUnitsOnlyInTheirFixedOrder) {
    struct Case {
        ChannelSet shown;
        std::vector<Unit> panes;
    };
    const Case cases[] = {
        {ChannelSet().set(), {Unit::Volts, Unit::Amps, Unit::Rpm, Unit::Celsius}},
        {ChannelSet().set(9), {Unit::Amps}},
        {ChannelSet().set(kTemperature).set(kAc1Rpm), {Unit::Rpm, Unit::Celsius}},
        {ChannelSet().set(1).set(27), {Unit::Volts, Unit::Amps}},  // battery is in the volts pane
        {ChannelSet(), {}},
    };
    const LogColumns c = test::RandomWalkColumns(300);
    for (const Case& k : cases) {
        const Drawn d = Draw(c, FitView(c, plot::XAxis::Record, k.shown));
        std::vector<Unit> got;
        for (const Pane& p : d.frame.layout.panes) got.push_back(p.unit);
        EXPECT_EQ(got, k.panes) << k.shown;
        for (std::size_t i = 1; i < d.frame.layout.panes.size(); ++i) {
            const QRect& a = d.frame.layout.panes[i - 1].area;
            const QRect& b = d.frame.layout.panes[i].area;
            EXPECT_EQ(a.left(), b.left()) << "panes share the x axis";
            EXPECT_EQ(a.width(), b.width()) << "panes share the x axis";
            EXPECT_LT(a.bottom(), b.top());
        }
    }
}

TEST(PlotRender, TheLegendHoldsEveryShownChannelBesideThePlot) {
    struct Case {
        QSize size;
        bool besidePanes;
    };
    const LogColumns c = test::RandomWalkColumns(300);
    for (const Case k : {Case{{1920, 1080}, true}, Case{{800, 400}, false}}) {
        const Drawn d = Draw(c, FitView(c, plot::XAxis::Record), k.size);
        const PlotLayout& l = d.frame.layout;
        EXPECT_EQ(l.legendBesidePanes, k.besidePanes) << k.size.width();
        const int columns = l.legendColumnWidth > 0 ? l.legend.width() / l.legendColumnWidth : 0;
        const int capacity = l.legendBesidePanes ? l.legendRows : columns * l.legendRows;
        EXPECT_GE(capacity, l.legendBesidePanes ? 13 : 28) << "entries that fit, " << k.size.width();
        EXPECT_LE(l.legend.right(), k.size.width() - 1);
        for (const Pane& p : l.panes) EXPECT_LT(p.area.right(), l.legend.left());
    }
}

TEST(PlotRender, AnEmptyFileShowsItsPanesWithANote) {
    const LogColumns empty;
    const Drawn d = Draw(empty, FitView(empty, plot::XAxis::Record));
    EXPECT_TRUE(d.frame.noRecords);
    ASSERT_EQ(d.frame.layout.panes.size(), 4u);
    for (const Pane& p : d.frame.layout.panes) {
        // The note is text in the middle of the area; its corners stay empty.
        const QRect middle(p.area.center() - QPoint(40, 6), QSize(80, 12));
        bool text = false;
        for (int y = middle.top(); y <= middle.bottom(); ++y) {
            for (int x = middle.left(); x <= middle.right(); ++x) text |= qGray(d.image.pixel(x, y)) < 128;
        }
        EXPECT_TRUE(text) << "no note in the " << PaneTitle(p.unit).toStdString() << " pane";
        EXPECT_EQ(d.image.pixel(p.area.left() + 3, p.area.bottom() - 3), QColor(Qt::white).rgb());
    }
    EXPECT_FALSE(d.frame.layout.RecordAt(empty, 100).has_value());
}

TEST(PlotRender, RunTimeThatGoesBackwardsIsDrawnByRecord) {
    LogColumns c = test::RandomWalkColumns(1000);
    const Drawn forward = Draw(c, FitView(c, plot::XAxis::RunTime));
    EXPECT_EQ(forward.frame.layout.axis, plot::XAxis::RunTime);
    EXPECT_EQ(forward.frame.layout.xTitle.toStdString(), "Run time");

    for (std::size_t i = 600; i < c.size(); ++i) c.runtime[i] -= 700;  // the logger was reset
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

TEST(PlotRender, ChannelColoursAreAllDifferent) {
    std::set<QRgb> colours;
    for (std::size_t c = 0; c < kChannelCount; ++c) colours.insert(ChannelColor(c).rgb());
    EXPECT_EQ(colours.size(), kChannelCount);
}

}  // namespace
}  // namespace kx470::render
