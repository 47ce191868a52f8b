// SPDX-License-Identifier: GPL-3.0-or-later
// The steps of PreparePlot where they decide something: the x axis and its title, the value
// ranges from the records in view alone (from the pyramids or a scan alike), the device's own
// pixels of the areas, and where dashes may be drawn.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>

#include <cmath>
#include <string>
#include <vector>

#include "plot/DecimationCache.h"
#include "render/PlotSteps.h"
#include "tests/render/DrawnPlot.h"
#include "tests/support/ColumnFixtures.h"

namespace kx470::render {
namespace {

constexpr std::size_t kDc1Volts = 8;

TEST(PlotSteps, TheXAxisIsTheRunTimeOnlyWhileItNeverGoesBackwards) {
    struct Case {
        const char* what;
        bool backwards;
        plot::XAxis asked;
        bool runTimeBackwards;  // the view says the run time was asked for and went back
        plot::XAxis axis;
        std::string title;
    };
    const Case cases[] = {
        {"run time", false, plot::XAxis::RunTime, false, plot::XAxis::RunTime, "Run time"},
        {"record", false, plot::XAxis::Record, false, plot::XAxis::Record, "Record"},
        {"run time, going back", true, plot::XAxis::RunTime, false, plot::XAxis::Record,
         "Record (the run time goes backwards)"},
        {"record, fitted after going back", true, plot::XAxis::Record, true, plot::XAxis::Record,
         "Record (the run time goes backwards)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        LogColumns c = test::RandomWalkColumns(500);
        if (k.backwards) c.runtime[300] = 5;
        PlotView view;
        view.axis = k.asked;
        view.runTimeBackwards = k.runTimeBackwards;
        view.x0 = 100;
        view.x1 = 200;
        const XAxisChoice x = ChooseXAxis(c, view, nullptr);
        EXPECT_EQ(x.axis, k.axis);
        EXPECT_EQ(x.title.toStdString(), k.title);
        if (k.backwards && k.asked == plot::XAxis::RunTime) {
            EXPECT_EQ(x.x0, 0.0) << "the whole file, by record";
            EXPECT_EQ(x.x1, 500.0);
        } else {
            EXPECT_EQ(x.x0, 100.0) << "the view's own range";
            EXPECT_EQ(x.x1, 200.0);
        }
    }
    PlotView empty;
    empty.x0 = empty.x1 = 7.0;
    EXPECT_EQ(ChooseXAxis(test::RandomWalkColumns(3), empty, nullptr).x1, 8.0) << "never an empty range";
}

// Records outside the view do not widen a pane's range; the pyramids and a scan agree.
TEST(PlotSteps, ValueAxesFitTheRecordsInViewAlone) {
    LogColumns c = test::Constant(1000, 1200);
    c.channels[kDc1Volts][100] = 3000;  // 30 V, before the view
    c.channels[kDc1Volts][700] = 900;   // 9 V, in it
    const plot::DecimationCache cache(c);
    const QFontMetrics metrics(QGuiApplication::font());
    for (const plot::DecimationCache* pyramids : {&cache, static_cast<const plot::DecimationCache*>(nullptr)}) {
        SCOPED_TRACE(pyramids != nullptr ? "pyramids" : "scan");
        PlotLayout l;
        l.bounds = QRect(0, 0, 800, 400);
        ArrangePanes(l, ChannelSet().set(kDc1Volts), metrics);
        ASSERT_EQ(l.panes.size(), 1u);
        FitValueAxes(l, c, 200, 1000, pyramids, {}, metrics);
        const Pane& p = l.panes.front();
        EXPECT_LE(p.y.lo(), 9.0);
        EXPECT_GE(p.y.hi(), 12.0);
        EXPECT_LT(p.y.hi(), 20.0) << "the record before the view left out";
        EXPECT_DOUBLE_EQ(p.y.lo(), p.ticks.values.front()) << "the range ends on ticks";
        EXPECT_DOUBLE_EQ(p.y.hi(), p.ticks.values.back());
    }
}

// At a device pixel ratio of 2 the lines' areas and mappings are in twice the pixels, edge on
// edge with the layout's.
TEST(PlotSteps, TheDevicesPixelsAreThoseOfItsRatio) {
    const LogColumns c = test::RandomWalkColumns(3000);
    const PlotView view = FitView(c, plot::XAxis::Record);
    for (const double ratio : {1.0, 2.0, 1.5}) {
        SCOPED_TRACE(ratio);
        const PlotFrame f = PreparePlot(QRect(0, 0, 900, 500), QGuiApplication::font(), c, view, nullptr, ratio);
        const PlotLayout& l = f.layout;
        EXPECT_EQ(l.pixelRatio, ratio);
        EXPECT_EQ(l.deviceLeft, std::lround(l.areaLeft * ratio));
        EXPECT_EQ(l.deviceX.width(), std::lround((l.areaLeft + l.x.width()) * ratio) - l.deviceLeft);
        for (const Pane& p : l.panes) {
            EXPECT_EQ(p.deviceArea.top(), std::lround(p.area.top() * ratio));
            EXPECT_EQ(p.deviceArea.bottom() + 1, std::lround((p.area.bottom() + 1) * ratio));
            // The same value a row of the layout and ratio rows of the device down.
            const double value = (p.y.lo() + p.y.hi()) / 2;
            EXPECT_NEAR(p.deviceY.ToPixel(value), p.y.ToPixel(value) * ratio, ratio);
        }
        if (ratio == 1.0) {
            for (const Pane& p : l.panes) EXPECT_EQ(p.deviceArea, p.area);
        }
    }
}

TEST(PlotSteps, DashesWhereRecordsAndTheirNeighboursLieTwoPixelsApart) {
    struct Case {
        const char* what;
        std::vector<std::int32_t> runtime;
        double x0;
        double x1;
        int width;  // one run-time count a pixel unless it says otherwise
        bool apart;
    };
    const Case cases[] = {
        {"two pixels apart", {0, 2, 4, 6}, 0, 8, 8, true},
        {"one pair closer", {0, 2, 3, 6}, 0, 8, 8, false},
        {"one record", {5}, 5, 6, 100, true},
        {"the neighbour after the view too close", {0, 3, 6, 7}, 0, 6.5, 6, false},
        {"the neighbour before the view too close", {0, 1, 4, 7}, 1, 8, 7, false},
        {"neighbours far off", {0, 100, 103, 200}, 99, 105, 6, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        LogColumns c;
        c.runtime = k.runtime;
        const plot::RecordX x(c, plot::XAxis::RunTime);
        const std::size_t first = x.FirstAtOrAfter(k.x0);
        EXPECT_EQ(RecordsApart(x, plot::XMapping(k.x0, k.x1, k.width), first, x.FirstAtOrAfter(k.x1, first)), k.apart);
    }
}

}  // namespace
}  // namespace kx470::render
