// SPDX-License-Identifier: GPL-3.0-or-later
// How lines are told apart in a picture: the light and dark themes, dashes only where records
// lie apart, a highlighted line on top, and direct labels on dense lines.

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "render/ChannelStyle.h"
#include "render/DirectLabels.h"
#include "render/PlotPainter.h"
#include "tests/render/DrawnPlot.h"
#include "tests/support/ColourScience.h"
#include "tests/support/ColumnFixtures.h"

namespace kx470::render {
namespace {

// Draws small plots into images and reads pixels back to check how lines, legend and labels look.
// Draw and ViewOf turn columns and a set of channels into a picture plus the frame it was painted
// from; the tests take positions from that frame's layout and then look at the image there. Most
// columns hold one constant value, so a line is a straight row whose place can be computed. The
// last test calls PlaceDirectLabels by itself, without drawing a plot.
constexpr std::size_t kTemperature = 0;
// These are positions in LogColumns::channels and in ChannelSet; the tests rely on dc1 coming
// before dc2.
constexpr std::size_t kDc1Volts = 8;
constexpr std::size_t kDc2Volts = 10;
constexpr std::size_t kDc3Volts = 12;
constexpr std::size_t kDc6Volts = 18;

using test::Constant;
using test::Drawn;

Drawn Draw(const LogColumns& c, const PlotView& view, QSize size = {600, 300}) { return test::DrawPlot(c, view, size); }

PlotView ViewOf(const LogColumns& c, ChannelSet shown, Theme theme = Theme::Light,
                std::optional<std::size_t> highlighted = std::nullopt) {
    PlotView v = FitView(c, plot::XAxis::Record, shown);
    v.theme = theme;
    v.highlighted = highlighted;
    return v;
}

// Drops the alpha byte, leaving the plain colour number that the colour functions in tests/support
// are given.
std::uint32_t Rgb(QRgb pixel) { return pixel & 0xffffffu; }

// Gives the pixel that contains a coordinate, such as 57 for 57.9.
int Floor(double v) { return static_cast<int>(std::floor(v)); }

TEST(PlotStyle, ThemesPaintBackgroundLinesAndTextApart) {
    for (const Theme theme : {Theme::Light, Theme::Dark}) {
        SCOPED_TRACE(theme == Theme::Dark ? "dark" : "light");
        const LogColumns c = Constant(300, 1234);
        const Drawn d = Draw(c, ViewOf(c, ChannelSet().set(kDc1Volts).set(kTemperature), theme));
        const PlotColors colors = ColorsFor(theme);
        for (const Pane& pane : d.frame.layout.panes) {
            // A point 3 pixels inside the lower left corner, away from the pane's edges and from
            // the line.
            const QRgb background = d.image.pixel(pane.area.left() + 3, pane.area.bottom() - 3);
            EXPECT_EQ(background, colors.background.rgb());
            // Compares two truths, so it fails both for a light background in the dark theme and
            // for a dark one in the light theme.
            EXPECT_EQ(theme == Theme::Dark, test::RelativeLuminance(Rgb(background)) < 0.05) << "a dark background";

            const std::size_t channel = pane.channels.front();
            // Records are stored as integers and the pane's axis is in displayed units, so the
            // value is scaled first: a stored 1234 volts record is drawn at 12.34.
            const int row = Floor(pane.y.ToPixel(1234 * DisplayScale(channel)));
            const QRgb line = d.image.pixel(pane.area.center().x(), row);
            EXPECT_EQ(line, ChannelColor(channel, theme).rgb());
            EXPECT_GE(test::Contrast(Rgb(line), Rgb(background)), 3.0);

            // The tick labels left of the pane: their strongest pixel reads as text.
            double text = 1.0;
            // The search starts from 1, the contrast of a colour with itself, so a strip with no
            // text in it fails the check for 4.5.
            for (int y = pane.area.top(); y <= pane.area.bottom(); ++y) {
                for (int x = d.frame.layout.bounds.left(); x < pane.area.left() - 8; ++x)
                    text = std::max(text, test::Contrast(Rgb(d.image.pixel(x, y)), Rgb(background)));
            }
            EXPECT_GE(text, 4.5);
        }
    }
}

// Along a constant line's row from its first record to its last: pixels not of its colour, and
// records whose own pixel is not.
struct RowInk {
    int gaps = 0;
    int recordsMissing = 0;
};

// Works on the first pane only and needs at least one record, as records - 1 would wrap for none.
// The ink colour is looked up without a theme, and the caller draws in the light one.
RowInk InkAlongRow(const Drawn& d, std::size_t channel, std::size_t records, std::int16_t value) {
    const PlotLayout& l = d.frame.layout;
    const Pane& pane = l.panes.front();
    const int row = Floor(pane.y.ToPixel(value * DisplayScale(channel)));
    const QRgb ink = ChannelColor(channel).rgb();
    RowInk r;
    // Walks every pixel column between the first and last record, adding 1 for each that is not
    // ink, so a dashed line gives a count above zero.
    for (int x = Floor(l.PixelX(0)); x <= Floor(l.PixelX(static_cast<double>(records - 1))); ++x)
        r.gaps += d.image.pixel(x, row) != ink;
    for (std::size_t i = 0; i < records; ++i)
        r.recordsMissing += d.image.pixel(Floor(l.PixelX(static_cast<double>(i))), row) != ink;
    return r;
}

TEST(PlotStyle, DashesOnlyWhereRecordsLieTwoPixelsApart) {
    struct Case {
        const char* what;
        std::size_t channel;
        std::size_t records;
        bool dashed;
    };
    // The table below depends on these two patterns, so the test stops here if a channel's style
    // has changed.
    ASSERT_EQ(ChannelDash(kDc6Volts), LineDash::Dashed);
    ASSERT_EQ(ChannelDash(kDc1Volts), LineDash::Solid);
    // The image is 600 pixels wide, so 450 records lie at most 600 / 449, about 1.3 pixels, apart,
    // under the two that dashes need. With 20 records the gaps are many pixels wide.
    const Case cases[] = {
        {"a dashed channel, few records", kDc6Volts, 20, true},
        {"a dashed channel, about one record a pixel", kDc6Volts, 450, false},
        {"a dashed channel, dense", kDc6Volts, 5000, false},
        {"a solid channel, few records", kDc1Volts, 20, false},
    };
    constexpr std::int16_t kValue = 1200;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const LogColumns c = Constant(k.records, kValue);
        const Drawn d = Draw(c, ViewOf(c, ChannelSet().set(k.channel)));
        // The frame's flag depends on the spacing of records, not on the channel: it is also set
        // for the solid channel with 20 records, whose line still has no gaps.
        EXPECT_EQ(d.frame.dashes, k.records == 20);
        const RowInk r = InkAlongRow(d, k.channel, k.records, kValue);
        EXPECT_EQ(r.gaps > 0, k.dashed) << r.gaps << " pixels of the line not inked";
        // Dashes may break the line between records but not on one, so each record's own pixel
        // must be inked.
        EXPECT_EQ(r.recordsMissing, 0) << "a gap hides a record";

        // The legend's swatch shows the pattern the line is drawn with.
        const QRect e = d.frame.layout.LegendEntry(0, 0);
        const int middle = e.top() + e.height() / 2;
        int swatchGaps = 0;
        // Reads the first 18 pixels of the entry along its middle row. A dashed channel drawn
        // solid because its records are dense must have a solid swatch too.
        for (int x = e.left(); x < e.left() + 18; ++x)
            swatchGaps += d.image.pixel(x, middle) != ChannelColor(k.channel).rgb();
        EXPECT_EQ(swatchGaps > 0, k.dashed) << swatchGaps << " pixels of the swatch not inked";
    }
}

TEST(PlotStyle, AHighlightedLineIsDrawnOnTopTwoPixelsWide) {
    // dc1 and dc2 on the same row, dc3 below them; dc2 comes later in the file, so it is on top
    // unless dc1 is highlighted.
    struct Case {
        std::optional<std::size_t> highlighted;
        std::size_t onTop;
    };
    LogColumns c = Constant(300, 1200);
    // Moves dc3 to 11.00, a row of its own, where its colour can be read without the other two
    // lines over it.
    c.channels[kDc3Volts].assign(300, 1100);
    const ChannelSet shown = ChannelSet().set(kDc1Volts).set(kDc2Volts).set(kDc3Volts);
    for (const Case& k : {Case{std::nullopt, kDc2Volts}, Case{kDc1Volts, kDc1Volts}, Case{kDc2Volts, kDc2Volts}}) {
        SCOPED_TRACE(k.highlighted ? kChannels[*k.highlighted].name : "nothing highlighted");
        const Drawn d = Draw(c, ViewOf(c, shown, Theme::Light, k.highlighted));
        const Pane& pane = d.frame.layout.panes.front();
        const int x = pane.area.center().x();
        const int row = Floor(pane.y.ToPixel(12.00));
        const QRgb top = ChannelColor(k.onTop).rgb();
        EXPECT_EQ(d.image.pixel(x, row), top);
        EXPECT_EQ(d.image.pixel(x + 1, row), top);
        // The second pixel of a highlighted line lies below the first: row and row + 1 are inked,
        // while row - 1 and row + 2 are not.
        EXPECT_EQ(d.image.pixel(x, row + 1) == top, k.highlighted.has_value()) << "2 pixels wide when highlighted";
        EXPECT_NE(d.image.pixel(x, row + 2), top);
        EXPECT_NE(d.image.pixel(x, row - 1), top);

        const int dc3Row = Floor(pane.y.ToPixel(11.00));
        const QRgb dc3 = d.image.pixel(x, dc3Row);
        if (k.highlighted) {
            // On the light background dimming makes a line paler, so its grey value rises, here by
            // more than 60.
            EXPECT_GT(qGray(dc3), qGray(ChannelColor(kDc3Volts).rgb()) + 60) << "another line dimmed";
        } else {
            EXPECT_EQ(dc3, ChannelColor(kDc3Volts).rgb());
        }
    }
}

TEST(PlotStyle, DirectLabelsNameDenseLinesInsideTheirPanes) {
    struct Case {
        const char* what;
        std::size_t records;
        QSize size;
        bool labelled;
    };
    ChannelSet dcVolts;
    // Picks the channels by their pane instead of listing them, so the expected set follows
    // PaneOf.
    for (std::size_t ch = 0; ch < kChannelCount; ++ch) dcVolts.set(ch, PaneOf(ch) == PaneKind::DcVolts);
    const Case cases[] = {
        {"dense", 20000, {900, 500}, true},
        {"records far apart", 30, {900, 500}, false},
        {"a pane too low for eleven names", 20000, {900, 120}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const LogColumns c = test::RandomWalkColumns(k.records);
        const Drawn d = Draw(c, ViewOf(c, dcVolts), k.size);
        const Pane& pane = d.frame.layout.panes.front();
        const std::vector<DirectLabel>& labels = d.frame.labels;
        // Labels are all or nothing: a pane that cannot name every line names none. The count,
        // together with the set compared below, also shows that no channel is labelled twice.
        ASSERT_EQ(labels.size(), k.labelled ? pane.channels.size() : 0u);
        ChannelSet named;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            named.set(labels[i].channel);
            EXPECT_TRUE(pane.area.contains(labels[i].rect)) << kChannels[labels[i].channel].name;
            // Comparing each label with the earlier ones covers every pair once.
            for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(labels[i].rect.intersects(labels[j].rect));
        }
        if (k.labelled) {
            EXPECT_EQ(named, dcVolts);
        }
    }
}

// A line's label sits by its end, in its colour, clear of the line's own pixels.
TEST(PlotStyle, ALabelIsWrittenByItsLinesEnd) {
    // 3000 records in 600 pixels put at least five on each pixel, dense enough for a label, and a
    // constant line makes the row of its end known.
    const LogColumns c = Constant(3000, 1234);
    const Drawn d = Draw(c, ViewOf(c, ChannelSet().set(kDc3Volts)));
    ASSERT_EQ(d.frame.labels.size(), 1u);
    const QRect r = d.frame.labels.front().rect;
    const Pane& pane = d.frame.layout.panes.front();
    const int row = Floor(pane.y.ToPixel(12.34));
    EXPECT_LT(r.bottom(), row) << "above the line";
    // The label's bottom edge must be above the line, but by no more than one font height.
    EXPECT_GE(r.bottom(), row - QFontMetrics(QGuiApplication::font()).height()) << "near the line";
    EXPECT_GE(r.right(), pane.area.right() - 4) << "at the line's right end";
    // Text is smoothed: its strongest pixel comes near the colour, not onto it.
    double nearest = 1e9;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            // Keeps the smallest difference found in the label's rectangle. It starts at 1e9, so
            // an empty rectangle would fail the limit of 10.
            nearest = std::min(nearest, test::SeenDifference(Rgb(d.image.pixel(x, y)),
                                                             Rgb(ChannelColor(kDc3Volts).rgb()), test::Vision::Normal));
        }
    }
    EXPECT_LT(nearest, 10.0) << "the name written in the line's colour";
}

TEST(PlotLabels, StayInsideTheAreaAndApart) {
    const QFontMetrics fm(QGuiApplication::font());
    const int h = fm.height();
    // Ten font heights tall, so the cases hold for whatever font is in use. The last column is 50
    // + 400 - 1 = 449 and the last row 40 + 10 * h - 1, which is where the edge cases put their
    // ends.
    const QRect area(50, 40, 400, 10 * h);
    struct Case {
        const char* what;
        std::vector<QPoint> ends;
        bool placed;
    };
    // Ends that share a point or lie at an edge force labels to move away from their lines. Ten
    // names are placed though all end near the bottom; with eleven the result is empty, not the
    // ten that would fit.
    const Case cases[] = {
        {"all ending at one point", std::vector<QPoint>(6, QPoint(449, 40 + 5 * h)), true},
        {"at the top edge", {{449, 40}, {449, 41}, {449, 42}}, true},
        {"at the bottom edge", {{449, 40 + 10 * h - 1}, {449, 40 + 10 * h - 2}}, true},
        {"ending early, room to the right", {{100, 40 + 2 * h}, {120, 40 + 2 * h}}, true},
        {"as many as fit", std::vector<QPoint>(10, QPoint(300, 40 + 9 * h)), true},
        {"more than fit", std::vector<QPoint>(11, QPoint(300, 40 + 9 * h)), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<LabelAnchor> anchors;
        // Gives each end a channel of its own: 8, 10, 12 and so on, up to 28 for eleven ends.
        for (std::size_t i = 0; i < k.ends.size(); ++i) anchors.push_back({8 + 2 * i, k.ends[i]});
        const std::vector<DirectLabel> labels = PlaceDirectLabels(area, anchors, fm);
        ASSERT_EQ(labels.size(), k.placed ? anchors.size() : 0u);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            EXPECT_TRUE(area.contains(labels[i].rect)) << i;
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(labels[i].rect.intersects(labels[j].rect)) << i << ", " << j;
        }
    }
}

}  // namespace
}  // namespace kx470::render
