// SPDX-License-Identifier: GPL-3.0-or-later
// A profile's limits in the picture: the dashed line at its value's row with its label, the
// records outside shaded in the columns they own and no others, a limit beyond the pane's values
// named at its edge.

#include <gtest/gtest.h>

#include <QColor>

#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "render/ChannelStyle.h"
#include "render/LimitMarks.h"
#include "tests/render/DrawnPlot.h"

namespace kx470::render {
namespace {

constexpr std::size_t kDc1Volts = 8;

// 100 records of dc1 volts at 12.00 V but records 40 to 49 at 15.00 V.
LogColumns Sag() {
    LogColumns c = test::Constant(100, 0);
    for (std::size_t i = 0; i < 100; ++i) c.channels[kDc1Volts][i] = i >= 40 && i < 50 ? 1500 : 1200;
    return c;
}

PlotView SagView(const LogColumns& c) {
    ChannelSet shown;
    shown.set(kDc1Volts);
    PlotView view = FitView(c, plot::XAxis::Record, shown);
    // min 2.00 V, far below the pane's values; max 14.40 V.
    view.limits = {measure::ChannelLimit{kDc1Volts, 200, 1440, std::nullopt}};
    return view;
}

TEST(LimitMarks, TheLineTheLabelAndTheShadeWhereTheyBelong) {
    const LogColumns c = Sag();
    const test::Drawn d = test::DrawPlot(c, SagView(c), QSize(900, 400));
    ASSERT_EQ(d.frame.layout.panes.size(), 1u);
    const Pane& pane = d.frame.layout.panes.front();
    const QRect& a = pane.area;
    const QRgb line = ChannelColor(kDc1Volts).rgb();
    const QRgb shade = LimitShadeColor(Theme::Light).rgb();

    // The max: a dashed line at 14.40 V's row, labelled; the min beyond the pane, named at its
    // bottom edge with an arrow, without a line.
    ASSERT_EQ(d.frame.limits.marks.size(), 2u);
    const LimitMark& max = d.frame.limits.marks[0];
    const int row = static_cast<int>(std::floor(pane.y.ToPixel(14.40)));
    EXPECT_TRUE(max.inPane);
    EXPECT_EQ(max.y, row);
    EXPECT_EQ(max.text, QStringLiteral("dc1 max 14.40"));
    const LimitMark& min = d.frame.limits.marks[1];
    EXPECT_FALSE(min.inPane);
    EXPECT_EQ(min.text, QStringLiteral("dc1 min 2.00 \u2193"));
    EXPECT_EQ(min.label.bottom(), a.bottom());
    // Along the row, away from the records' steps: runs of the line's colour and gaps between,
    // as long as each other.
    int inked = 0, runs = 0;
    bool previous = false;
    for (int x = a.left(); x <= a.right(); ++x) {
        const bool on = d.image.pixel(x, row) == line;
        inked += on;
        runs += on && !previous;
        previous = on;
    }
    const int dash = static_cast<int>(d.frame.limits.dash);
    EXPECT_GE(dash, 4);
    EXPECT_GT(runs, a.width() / (2 * dash) - 4);
    EXPECT_GT(inked, a.width() / 3);
    EXPECT_LT(inked, 2 * a.width() / 3);
    // The label's text is in the line's colour, inside the pane above the line.
    EXPECT_LT(max.label.bottom(), row);
    int labelInk = 0;
    for (int y = max.label.top(); y <= max.label.bottom(); ++y) {
        for (int x = max.label.left(); x <= max.label.right(); ++x) labelInk += d.image.pixel(x, y) == line;
    }
    EXPECT_GT(labelInk, 20);

    // The shade: records 40 to 49 own the columns from half way between records 39 and 40 to half
    // way between 49 and 50. At 12.30 V the steps from 12 V to 15 V and back cross the row close
    // to records 39 and 50, clear of those edges.
    const auto column = [&](double x) { return static_cast<int>(std::floor(d.frame.layout.PixelX(x))); };
    const int shadeRow = static_cast<int>(std::floor(pane.y.ToPixel(12.30)));
    std::vector<int> shaded;
    for (int x = a.left(); x <= a.right(); ++x) {
        if (d.image.pixel(x, shadeRow) == shade) shaded.push_back(x);
    }
    ASSERT_FALSE(shaded.empty());
    EXPECT_EQ(shaded.front(), column(39.5) + 1);
    EXPECT_EQ(shaded.back(), column(49.5));
    ASSERT_EQ(d.frame.limits.shades.size(), 1u);
    EXPECT_EQ(d.frame.limits.shades.front().rect.top(), a.top());
    EXPECT_EQ(d.frame.limits.shades.front().rect.bottom(), a.bottom());
}

// A view inside the excursion shades the whole pane; one beside it nothing; a limit of a channel
// not shown draws nothing.
TEST(LimitMarks, AnExcursionPastTheViewsEdgesAndLimitsOfHiddenChannels) {
    const LogColumns c = Sag();
    PlotView view = SagView(c);
    view.x0 = 42;
    view.x1 = 46;
    test::Drawn d = test::DrawPlot(c, view, QSize(900, 400));
    ASSERT_EQ(d.frame.limits.shades.size(), 1u);
    EXPECT_EQ(d.frame.limits.shades.front().rect, d.frame.layout.panes.front().area);

    view.x0 = 60;
    view.x1 = 90;
    d = test::DrawPlot(c, view, QSize(900, 400));
    EXPECT_TRUE(d.frame.limits.shades.empty());

    view = SagView(c);
    view.shown.reset();
    view.shown.set(kDc1Volts + 2);  // dc2 volts
    d = test::DrawPlot(c, view, QSize(900, 400));
    EXPECT_TRUE(d.frame.limits.marks.empty());
    EXPECT_TRUE(d.frame.limits.shades.empty());
}

}  // namespace
}  // namespace kx470::render
