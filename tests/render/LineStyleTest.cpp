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

// These are positions in LogColumns::channels. The DC volts channels used here lie two apart from
// index 8, so dc3 is 8 + 2 * 2 = 12 and dc6 is 8 + 2 * 5 = 18; the bare 26 in a later case is dc10
// by the same count.
constexpr std::size_t kTemperature = 0;
constexpr std::size_t kDc1Volts = 8;
constexpr std::size_t kDc2Volts = 10;
constexpr std::size_t kDc3Volts = 12;
constexpr std::size_t kDc6Volts = 18;

using test::Constant;
using test::Drawn;

// The width matters to the tests that leave it at the default: their record counts are sparse or
// dense only in relation to 600 pixels, so changing it can move a case across the dash threshold.
Drawn Draw(const LogColumns& c, const PlotView& view, QSize size = {600, 300}) { return test::DrawPlot(c, view, size); }

// Theme and highlight are set after FitView has made the view, so the tests differ only in these
// two and in the channels shown.
PlotView ViewOf(const LogColumns& c, ChannelSet shown, Theme theme = Theme::Light,
                std::optional<std::size_t> highlighted = std::nullopt) {
    PlotView v = FitView(c, plot::XAxis::Record, shown);
    v.theme = theme;
    v.highlighted = highlighted;
    return v;
}

// QRgb carries alpha in its top byte, 0xff for an opaque pixel. The mask drops it, so 0xff102030
// becomes 0x102030 before it goes to the colour measures.
std::uint32_t Rgb(QRgb pixel) { return pixel & 0xffffffu; }

// A position anywhere inside a pixel belongs to that pixel, so 10.7 gives 10. A plain cast would
// round towards zero and put -0.5 in pixel 0 instead of -1.
int Floor(double v) { return static_cast<int>(std::floor(v)); }

// Every channel holds one value, so a line is a flat row whose place can be computed and its
// colour read from a single pixel.
TEST(PlotStyle, ThemesPaintBackgroundLinesAndTextApart) {
    for (const Theme theme : {Theme::Light, Theme::Dark}) {
        SCOPED_TRACE(theme == Theme::Dark ? "dark" : "light");
        const LogColumns c = Constant(300, 1234);
        const Drawn d = Draw(c, ViewOf(c, ChannelSet().set(kDc1Volts).set(kTemperature), theme));
        const PlotColors colors = ColorsFor(theme);
        for (const Pane& pane : d.frame.layout.panes) {
            // Read a few pixels in from the corner, so that the pane's border is not taken for its
            // background.
            const QRgb background = d.image.pixel(pane.area.left() + 3, pane.area.bottom() - 3);
            EXPECT_EQ(background, colors.background.rgb());
            // Comparing two truths checks both themes at once: the dark background must fall below
            // 0.05 and the light one must not.
            EXPECT_EQ(theme == Theme::Dark, test::RelativeLuminance(Rgb(background)) < 0.05) << "a dark background";

            const std::size_t channel = pane.channels.front();
            // Columns hold integers while the pane's axis is in displayed units, so the value is
            // scaled first; for a DC volts channel 1234 becomes 12.34.
            const int row = Floor(pane.y.ToPixel(1234 * DisplayScale(channel)));
            const QRgb line = d.image.pixel(pane.area.center().x(), row);
            EXPECT_EQ(line, ChannelColor(channel, theme).rgb());
            EXPECT_GE(test::Contrast(Rgb(line), Rgb(background)), 3.0);

            // The tick labels left of the pane: their strongest pixel reads as text.
            double text = 1.0;
            // Smoothed glyph edges blend into the background, so the highest contrast found is
            // what counts. The scan stops short of the pane to keep whatever is drawn at its left
            // edge out of the measure.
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
    // Gaps are allowed in a dashed line, but a record's own pixel must be inked in every case,
    // which is why the two are counted apart.
    int gaps = 0;
    int recordsMissing = 0;
};

// Works only for a light view whose first pane shows this channel at one constant value, since
// both the row and the colour are derived once. It needs at least one record: with none, records -
// 1 would wrap round.
RowInk InkAlongRow(const Drawn& d, std::size_t channel, std::size_t records, std::int16_t value) {
    const PlotLayout& l = d.frame.layout;
    const Pane& pane = l.panes.front();
    const int row = Floor(pane.y.ToPixel(value * DisplayScale(channel)));
    const QRgb ink = ChannelColor(channel).rgb();
    RowInk r;
    // The walk ends at the first and last records' pixels, because the row beyond them has no line
    // and would count as gaps.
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
    // The cases below mean something only while dc6 has a dashed style and dc1 a solid one, so a
    // change of styles stops the test here.
    ASSERT_EQ(ChannelDash(kDc6Volts), LineDash::Dashed);
    ASSERT_EQ(ChannelDash(kDc1Volts), LineDash::Solid);
    // In an image 600 pixels wide, 450 records lie at most 600 / 449, about 1.3 pixels, apart,
    // which is under two, and 5000 records put more than eight on each pixel. Twenty records lie
    // far enough apart for dashes.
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
        // The frame's flag follows the spacing of the records alone: it is also set for the solid
        // channel with 20 records, whose line must still come out without gaps.
        EXPECT_EQ(d.frame.dashes, k.records == 20);
        const RowInk r = InkAlongRow(d, k.channel, k.records, kValue);
        EXPECT_EQ(r.gaps > 0, k.dashed) << r.gaps << " pixels of the line not inked";
        EXPECT_EQ(r.recordsMissing, 0) << "a gap hides a record";

        // The legend's swatch shows the pattern the line is drawn with.
        const QRect e = d.frame.layout.LegendEntry(0, 0);
        // The swatch is read along the middle row of the first pane's first legend entry, over its
        // leftmost 18 pixels. A dashed channel drawn dense must show a solid swatch too.
        const int middle = e.top() + e.height() / 2;
        int swatchGaps = 0;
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
    // Equal values make dc1 and dc2 cover each other exactly, so the pixel at 12.00 V shows which
    // was painted last.
    LogColumns c = Constant(300, 1200);
    c.channels[kDc3Volts].assign(300, 1100);
    const ChannelSet shown = ChannelSet().set(kDc1Volts).set(kDc2Volts).set(kDc3Volts);
    // The last case highlights the line that is on top anyway, so there only the width and the
    // dimming of dc3 tell it from the first.
    for (const Case& k : {Case{std::nullopt, kDc2Volts}, Case{kDc1Volts, kDc1Volts}, Case{kDc2Volts, kDc2Volts}}) {
        SCOPED_TRACE(k.highlighted ? kChannels[*k.highlighted].name : "nothing highlighted");
        const Drawn d = Draw(c, ViewOf(c, shown, Theme::Light, k.highlighted));
        const Pane& pane = d.frame.layout.panes.front();
        const int x = pane.area.center().x();
        const int row = Floor(pane.y.ToPixel(12.00));
        const QRgb top = ChannelColor(k.onTop).rgb();
        EXPECT_EQ(d.image.pixel(x, row), top);
        EXPECT_EQ(d.image.pixel(x + 1, row), top);
        // The second pixel of width goes below the line's row. The two checks after this one pin
        // the stroke to row and row + 1, so a wider line or one growing upwards fails.
        EXPECT_EQ(d.image.pixel(x, row + 1) == top, k.highlighted.has_value()) << "2 pixels wide when highlighted";
        EXPECT_NE(d.image.pixel(x, row + 2), top);
        EXPECT_NE(d.image.pixel(x, row - 1), top);

        const int dc3Row = Floor(pane.y.ToPixel(11.00));
        const QRgb dc3 = d.image.pixel(x, dc3Row);
        // On the light theme dimming moves a colour towards the white end, so a dimmed line has
        // the higher grey value.
        if (k.highlighted) {
            EXPECT_GT(qGray(dc3), qGray(ChannelColor(kDc3Volts).rgb()) + 60) << "another line dimmed";
        } else {
            EXPECT_EQ(dc3, ChannelColor(kDc3Volts).rgb());
        }
    }
}

// The DC volts of a dense view: every pane with several lines names them right of its area, at
// the lines' last values, where no line reaches; a pane too low for all its names keeps the
// highlighted line's and then the first ones in file order.
TEST(PlotStyle, NamesStandRightOfTheirPanesWhereNoLineReaches) {
    struct Case {
        const char* what;
        std::size_t records;
        QSize size;
        std::optional<std::size_t> highlighted;
    };
    ChannelSet dcVolts;
    for (std::size_t ch = 0; ch < kChannelCount; ++ch) dcVolts.set(ch, PaneOf(ch) == PaneKind::DcVolts);
    const Case cases[] = {
        {"dense", 20000, {900, 500}, std::nullopt},
        {"records far apart", 30, {900, 500}, std::nullopt},
        {"a pane too low for eleven names", 20000, {900, 120}, std::nullopt},
        {"too low, dc10 highlighted", 20000, {900, 120}, 26},
    };
    // The font must be the one DrawPlot sets on its painter, or the number of names expected to
    // fit would be wrong.
    const int lineHeight = QFontMetrics(QGuiApplication::font()).height();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const LogColumns c = test::RandomWalkColumns(k.records);
        const Drawn d = Draw(c, ViewOf(c, dcVolts, Theme::Light, k.highlighted), k.size);
        const Pane& pane = d.frame.layout.panes.front();
        const std::vector<DirectLabel>& labels = d.frame.labels;
        // Whole names only: a pane 60 pixels high with lines of 17 has room for 60 / 17 = 3.
        const std::size_t fit = static_cast<std::size_t>(pane.area.height() / lineHeight);
        ASSERT_EQ(labels.size(), std::min(fit, pane.channels.size()));
        ChannelSet named;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const DirectLabel& l = labels[i];
            named.set(l.channel);
            // QRect::right() is the last column inside the area, so the frame stands at right() +
            // 1 and a name has to start beyond it.
            EXPECT_GT(l.rect.left(), pane.area.right() + 1)
                << kChannels[l.channel].name << ": right of the pane's frame";
            EXPECT_LT(l.rect.right(), d.frame.layout.legend.left())
                << kChannels[l.channel].name << ": left of the legend";
            EXPECT_GE(l.rect.top(), pane.area.top());
            EXPECT_LE(l.rect.bottom(), pane.area.bottom());
            for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(l.rect.intersects(labels[j].rect));
            // Its leader starts at the line's last value in view.
            const std::int16_t last = c.channels[l.channel].back();
            // One pixel of tolerance allows for the leader starting on a whole row while the
            // value's position is fractional.
            EXPECT_NEAR(l.from.y(), pane.y.ToPixel(last * DisplayScale(l.channel)), 1.0) << kChannels[l.channel].name;
        }
        if (labels.size() == pane.channels.size()) {
            EXPECT_EQ(named, dcVolts);
        } else {
            // The highlighted line first, then file order.
            std::vector<std::size_t> kept = pane.channels;
            // The highlighted channel moves to the front before the list is cut. With room for
            // three names and dc10 highlighted, 8, 10, 12, ... 26 becomes 26, 8, 10.
            if (k.highlighted) {
                kept.erase(std::find(kept.begin(), kept.end(), *k.highlighted));
                kept.insert(kept.begin(), *k.highlighted);
            }
            kept.resize(labels.size());
            ChannelSet want;
            for (const std::size_t ch : kept) want.set(ch);
            // Compared as sets, so the order of the labels is free. A channel named twice would
            // still fail, as the set would then hold fewer channels than there are labels.
            EXPECT_EQ(named, want);
        }
    }
}

// A name is written in its line's colour, with a leader of that colour from the pane's frame.
TEST(PlotStyle, ANameIsWrittenInItsLinesColour) {
    LogColumns c = Constant(3000, 1234);
    // A different value for dc1 keeps the two lines on separate rows, so neither covers the other
    // where its leader starts.
    c.channels[kDc1Volts].assign(3000, 1000);
    const Drawn d = Draw(c, ViewOf(c, ChannelSet().set(kDc3Volts).set(kDc1Volts)));
    ASSERT_EQ(d.frame.labels.size(), 2u);
    for (const DirectLabel& l : d.frame.labels) {
        SCOPED_TRACE(kChannels[l.channel].name);
        const QRgb ink = ChannelColor(l.channel).rgb();
        EXPECT_EQ(d.image.pixel(l.from), ink) << "the leader's first pixel";
        // Text is smoothed: its strongest pixel comes near the colour, not onto it.
        double nearest = 1e9;
        for (int y = l.rect.top(); y <= l.rect.bottom(); ++y) {
            for (int x = l.rect.left(); x <= l.rect.right(); ++x) {
                nearest =
                    std::min(nearest, test::SeenDifference(Rgb(d.image.pixel(x, y)), Rgb(ink), test::Vision::Normal));
            }
        }
        EXPECT_LT(nearest, 10.0) << "the name written in the line's colour";
    }
}

TEST(PlotLabels, StayBesideTheAreaApartAndKeepTheFirstAnchors) {
    const QFontMetrics fm(QGuiApplication::font());
    const int h = fm.height();
    // The area is exactly ten names high, with rows 40 to 40 + 10 * h - 1, so ten names fit only
    // when packed without a spare pixel.
    const QRect area(50, 40, 400, 10 * h);
    struct Case {
        const char* what;
        std::vector<int> rows;
        std::size_t placed;
        bool centred;  // each name centred on its anchor's row
    };
    // Only the first case leaves each name room on its own row. At the edges a centred name would
    // stick out by about half its height, and equal rows would stack names on each other, so there
    // they have to be moved.
    const Case cases[] = {
        {"far apart", {40 + h, 40 + 4 * h, 40 + 8 * h}, 3, true},
        {"all at one row", std::vector<int>(6, 40 + 5 * h), 6, false},
        {"at the top edge", {40, 41, 42}, 3, false},
        {"at the bottom edge", {40 + 10 * h - 1, 40 + 10 * h - 2}, 2, false},
        {"as many as fit", std::vector<int>(10, 40 + 9 * h), 10, false},
        {"more than fit", std::vector<int>(13, 40 + 2 * h), 10, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<LabelAnchor> anchors;
        // Each anchor gets a channel of its own, so the set of named channels shows exactly which
        // anchors were kept.
        for (std::size_t i = 0; i < k.rows.size(); ++i) anchors.push_back({8 + 2 * i, k.rows[i]});
        const std::vector<DirectLabel> labels = PlaceDirectLabels(area, anchors, fm);
        ASSERT_EQ(labels.size(), k.placed);
        ChannelSet named;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            named.set(labels[i].channel);
            EXPECT_GT(labels[i].rect.left(), area.right() + 1) << i;
            EXPECT_GE(labels[i].rect.top(), area.top()) << i;
            EXPECT_LE(labels[i].rect.bottom(), area.bottom()) << i;
            EXPECT_EQ(labels[i].from.x(), area.right() + 2) << i;
            // Centring a name of even height on a row has to round, hence the one pixel allowed.
            if (k.centred) {
                EXPECT_LE(std::abs(labels[i].rect.center().y() - labels[i].from.y()), 1) << i;
            }
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(labels[i].rect.intersects(labels[j].rect)) << i << ", " << j;
        }
        // Together with the count checked above, this proves that anchors are dropped from the
        // end: of thirteen, anchors 0 to 9 are named and 10 to 12 are not.
        for (std::size_t i = 0; i < k.placed; ++i) EXPECT_TRUE(named.test(anchors[i].channel)) << "anchor " << i;
    }
}

}  // namespace
}  // namespace kx470::render
