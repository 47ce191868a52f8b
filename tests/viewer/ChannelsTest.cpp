// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's arithmetic: values as text, the channels shown first, statistics, the records
// of a view, and zooming and panning inside the data.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/ColumnFixtures.h"
#include "viewer/Channels.h"
#include "viewer/ViewRange.h"

namespace kx470::viewer {
namespace {

// Pins down the numbers behind the viewer with small inputs whose results can be worked out by
// hand. Samples are 16-bit integers, in hundredths except for rpm, and the tests follow them into
// text and back, through minimum, maximum and mean, and into the choice of channels. The rest
// deals with the view, which is a stretch of the x axis turned into a half-open span of record
// indexes and kept within limits when zoomed or moved. The constants are indexes into the channel
// arrays.
constexpr std::size_t kTemperature = 0, kBattery = 1, kAc1Volts = 2, kAc1Amps = 3, kAc1Rpm = 4, kDc1Volts = 8,
                      kDc10Volts = 26;

// The value -5 shows that the sign survives when the whole part is 0, and -32768 and 32767 are the
// ends of the stored range. Means have one decimal more than values: 1234.5 hundredths read as
// 12.345. The rpm mean 1500.25 is exact in binary, a true tie, and has to round up to 1500.3.
TEST(ViewerChannels, ValuesReadAsTheFileMeansThem) {
    const struct {
        std::size_t channel;
        std::int16_t stored;
        const char* text;
    } cases[] = {
        {kDc1Volts, 1234, "12.34 V"},    {kDc1Volts, 0, "0.00 V"},
        {kAc1Amps, -5, "-0.05 A"},       {kAc1Amps, -32768, "-327.68 A"},
        {kDc10Volts, 32767, "327.67 V"}, {kAc1Rpm, 1500, "1500 rpm"},
        {kAc1Rpm, -7, "-7 rpm"},         {kTemperature, 2500, "25.00 \u00b0C"},
        {kBattery, 1301, "13.01 V"},     {kAc1Volts, -100, "-1.00 V"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatValue(c.channel, c.stored).toStdString(), c.text) << c.stored;
    }
    EXPECT_EQ(FormatMean(kDc1Volts, 1234.5).toStdString(), "12.345 V");
    EXPECT_EQ(FormatMean(kAc1Rpm, 1500.25).toStdString(), "1500.3 rpm");

    // The numbers alone, as kx470-view --stats --json gives them.
    EXPECT_EQ(FormatValueNumber(kAc1Amps, -5).toStdString(), "-0.05");
    EXPECT_EQ(FormatValueNumber(kTemperature, 2500).toStdString(), "25.00");
    EXPECT_EQ(FormatValueNumber(kAc1Rpm, -7).toStdString(), "-7");
    EXPECT_EQ(FormatMeanNumber(kDc1Volts, -0.5).toStdString(), "-0.005");
    EXPECT_EQ(FormatMeanNumber(kAc1Rpm, 1500.25).toStdString(), "1500.3");
}

// Typed text is scaled to stored units, so "11.5" gives 1150 and "-3.2" gives -320. Digits finer
// than the channel stores are accepted if they are zeros, as in "11.050" or "1500.0", and
// otherwise refused rather than rounded. The result is an int because a typed bound may lie
// outside 16 bits, such as 400 V, which is 40000.
TEST(ViewerChannels, TypedValuesInStoredUnits) {
    const struct {
        std::size_t channel;
        const char* text;
        std::optional<int> stored;
    } cases[] = {
        {kDc1Volts, "11", 1100},   {kDc1Volts, "11.5", 1150}, {kDc1Volts, " 11.05 ", 1105}, {kAc1Amps, "-0.05", -5},
        {kDc1Volts, "400", 40000}, {kDc1Volts, "11.", 1100},  {kDc1Volts, "11.051", {}},    {kDc1Volts, "11.050", 1105},
        {kDc1Volts, "", {}},       {kDc1Volts, "-", {}},      {kDc1Volts, "1e3", {}},       {kAc1Rpm, "1500", 1500},
        {kAc1Rpm, "1500.0", 1500}, {kAc1Rpm, "1500.5", {}},   {kTemperature, "-3.2", -320},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseValue(c.channel, QString::fromLatin1(c.text)), c.stored) << c.text;
    }
    EXPECT_EQ(FormatBound(kDc1Volts, 40000).toStdString(), "400.00 V");
    EXPECT_EQ(FormatBound(kAc1Rpm, -7).toStdString(), "-7 rpm");
}

// A channel left out of the groups would count 0 and one listed twice 2, so comparing with a
// vector of ones finds both. Index 11 is DC 10 because two AC groups come before the ten DC
// groups.
TEST(ViewerChannels, GroupsHoldEveryChannelOnce) {
    std::vector<int> seen(kChannelCount);
    for (const ChannelGroup& g : ChannelGroups()) {
        for (const std::size_t c : g.channels) ++seen[c];
    }
    EXPECT_EQ(seen, std::vector<int>(kChannelCount, 1));
    EXPECT_EQ(ChannelGroups().front().title.toStdString(), "AC 1");
    EXPECT_EQ(ChannelGroups()[11].title.toStdString(), "DC 10");
}

TEST(ViewerChannels, FirstShownAreTheVoltsThatChange) {
    LogColumns c = test::RandomWalkColumns(50);
    // The random values are overwritten, so just the sizes remain from the fixture. A constant 7
    // rather than 0 shows that it is change that counts, not being other than zero.
    for (auto& values : c.channels) std::fill(values.begin(), values.end(), std::int16_t{7});
    render::ChannelSet allVolts;
    for (std::size_t ch : {2, 5, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26}) allVolts.set(ch);
    EXPECT_EQ(DefaultChannels(c), allVolts) << "nothing changes: all AC and DC volts";

    // One differing record out of 50 is enough for a channel to count as changing, and as soon as
    // one does, the volts that stay constant are no longer shown.
    c.channels[kDc1Volts][20] = 8;
    c.channels[kBattery][3] = 1;  // the battery is no AC or DC channel
    c.channels[kAc1Amps][3] = 1;  // nor are amps
    EXPECT_EQ(DefaultChannels(c), render::ChannelSet().set(kDc1Volts));
}

// The end is excluded: indexes 1 to 4 hold -3, 10, 2 and 2, which sum to 11, and including index 5
// would make -32768 the minimum. The mean stays in stored units and is not rounded.
TEST(ViewerChannels, StatisticsOfARange) {
    const std::vector<std::int16_t> v{5, -3, 10, 2, 2, -32768, 32767};
    const ChannelStats s = StatsOf(v, 1, 5);
    EXPECT_EQ(s.min, -3);
    EXPECT_EQ(s.max, 10);
    EXPECT_DOUBLE_EQ(s.mean, 11.0 / 4);
    const ChannelStats extremes = StatsOf(v, 5, 7);
    EXPECT_EQ(extremes.min, -32768);
    EXPECT_EQ(extremes.max, 32767);
    EXPECT_DOUBLE_EQ(extremes.mean, -0.5);
}

// RangeStats answers with the help of the cache, so it is compared with the plain scan for the 91
// non-empty ranges of 13 values. The extremes 12 and -8 occur twice, so a range may hold one, both
// or neither.
TEST(ViewerChannels, RangeStatisticsAgreeWithAScanOverEveryRange) {
    LogColumns columns;
    const std::vector<std::int16_t> values = {5, -3, 7, 7, 0, -8, 2, 12, -1, 12, -8, 4, 3};
    columns.runtime.resize(values.size());
    for (auto& channel : columns.channels) channel.assign(values.size(), 0);
    columns.channels[kAc1Amps] = values;
    const plot::DecimationCache cache(columns);
    const RangeStats stats(columns, cache);
    for (std::size_t first = 0; first < values.size(); ++first) {
        for (std::size_t last = first + 1; last <= values.size(); ++last) {
            SCOPED_TRACE(testing::Message() << first << ".." << last);
            const ChannelStats scan = StatsOf(values, first, last);
            const ChannelStats fast = stats.Of(kAc1Amps, first, last);
            EXPECT_EQ(fast.min, scan.min);
            EXPECT_EQ(fast.max, scan.max);
            EXPECT_DOUBLE_EQ(fast.mean, scan.mean);
        }
    }
}

// A rise gets a plus sign and no change gets none. The value -65535 is the widest step between two
// 16-bit samples, from 32767 down to -32768, so a difference needs more than 16 bits.
TEST(ViewerChannels, DifferencesCarryTheirSign) {
    EXPECT_EQ(FormatDifference(kDc1Volts, 160).toStdString(), "+1.60 V");
    EXPECT_EQ(FormatDifference(kDc1Volts, -5).toStdString(), "-0.05 V");
    EXPECT_EQ(FormatDifference(kDc1Volts, 0).toStdString(), "0.00 V");
    EXPECT_EQ(FormatDifference(kAc1Rpm, -65535).toStdString(), "-65535 rpm");
}

TEST(ViewerChannels, RecordsInAViewOnEitherAxis) {
    LogColumns c = test::RandomWalkColumns(10);
    // Ten run times for ten records, in steps of 10, so that a run time never equals a record's
    // index.
    c.runtime = {100, 110, 120, 130, 140, 150, 160, 170, 180, 190};
    render::PlotView v;
    const struct {
        plot::XAxis axis;
        double x0, x1;
        std::size_t first, last;
    } cases[] = {
        {plot::XAxis::Record, 0, 10, 0, 10},     {plot::XAxis::Record, 2.5, 4.0, 3, 4},
        {plot::XAxis::Record, -5, 100, 0, 10},   {plot::XAxis::Record, 3.2, 3.9, 4, 4},
        {plot::XAxis::RunTime, 100, 200, 0, 10}, {plot::XAxis::RunTime, 115, 140, 2, 4},
        {plot::XAxis::RunTime, 0, 50, 0, 0},
    };
    // A record belongs to the view if its position is at least x0 and below x1. From 2.5 to 4.0
    // that is record index 3 alone, giving 3 and 4; run times from 115 to 140 take 120 and 130 but
    // not 140, giving 2 and 4. Where nothing falls inside, as from 3.2 to 3.9, both ends are
    // equal.
    for (const auto& k : cases) {
        v.axis = k.axis;
        v.x0 = k.x0;
        v.x1 = k.x1;
        const auto [first, last] = RecordsInView(c, v);
        EXPECT_EQ(first, k.first) << k.x0 << ".." << k.x1;
        EXPECT_EQ(last, k.last) << k.x0 << ".." << k.x1;
    }
}

TEST(ViewerRange, ZoomAndPanStayInsideTheData) {
    const XLimits limits{0.0, 1000.0, 10.0};
    render::PlotView v;
    v.x0 = 0.0;
    v.x1 = 1000.0;
    const auto expectRange = [](const render::PlotView& got, double x0, double x1) {
        EXPECT_DOUBLE_EQ(got.x0, x0);
        EXPECT_DOUBLE_EQ(got.x1, x1);
    };
    SCOPED_TRACE("zoom around a point keeps it in place");
    // Both distances from the point are scaled: 250 to the left becomes 125 and 750 to the right
    // becomes 375, hence 125 to 625.
    expectRange(ZoomedAround(v, 250.0, 0.5, limits), 125.0, 625.0);
    expectRange(ZoomedAround(v, 250.0, 2.0, limits), 0.0, 1000.0);     // never beyond the file
    expectRange(ZoomedAround(v, 500.0, 0.001, limits), 495.0, 505.0);  // nor below the narrowest
    v.x0 = 100.0;
    v.x1 = 200.0;
    // Scaling gives -50 to 350; the view is moved right by 50 and keeps its width of 400 instead
    // of being cut at 0.
    expectRange(ZoomedAround(v, 150.0, 4.0, limits), 0.0, 400.0);  // pushed back from the left end
    expectRange(Panned(v, 50.0, limits), 150.0, 250.0);
    expectRange(Panned(v, -500.0, limits), 0.0, 100.0);
    expectRange(Panned(v, 5000.0, limits), 900.0, 1000.0);
    // The ends may come in either order, as when a selection is dragged from right to left.
    expectRange(ZoomedTo(v, 700.0, 300.0, limits), 300.0, 700.0);
    // A width of 1 is below the narrowest, 10, so it is widened around 998.5 to 993.5 and 1003.5,
    // then moved back to end at 1000.
    expectRange(ZoomedTo(v, 998.0, 999.0, limits), 990.0, 1000.0);
    expectRange(Clamped(v, limits), 100.0, 200.0);
}

}  // namespace
}  // namespace kx470::viewer
