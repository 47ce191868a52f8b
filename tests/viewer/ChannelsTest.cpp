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

// The indexes follow the order of the stored columns, in which an AC input takes volts, amps and
// rpm and a DC input takes volts and amps. Power channels are asked for by input instead, with the
// two AC inputs counted first, so dc1 is input 2.
constexpr std::size_t kTemperature = 0, kBattery = 1, kAc1Volts = 2, kAc1Amps = 3, kAc1Rpm = 4, kDc1Volts = 8,
                      kDc1Amps = 9, kDc10Volts = 26, kAc1Power = measure::PowerChannel(0),
                      kDc1Power = measure::PowerChannel(2);

// Volts, amps and temperature are stored in hundredths, rpm in whole units. The 16-bit extremes
// and small negatives such as -5 are here because the sign must survive when the whole part is
// zero: "-0.05 A".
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
    // Power in ten-thousandths, shown with two decimals; AC power is apparent power.
    EXPECT_EQ(FormatValue(kDc1Power, 18402500).toStdString(), "1840.25 W");
    // -12350 is -1.235 VA, a tie at two decimals, and it goes away from zero to -1.24.
    EXPECT_EQ(FormatValue(kAc1Power, -12350).toStdString(), "-1.24 VA");
    // Only sum and count matter for a mean. It shows one decimal more than a single value does:
    // 24690 / 20 = 1234.5 hundredths reads 12.345 V, and 6001 / 4 = 1500.25 reads 1500.3 rpm.
    const auto mean = [](std::int64_t sum, std::size_t count) {
        ChannelStats s;
        s.sum = sum;
        s.count = count;
        return s;
    };
    EXPECT_EQ(FormatMeanWithUnit(kDc1Volts, mean(24690, 20)).toStdString(), "12.345 V");
    EXPECT_EQ(FormatMeanWithUnit(kAc1Rpm, mean(6001, 4)).toStdString(), "1500.3 rpm");
    EXPECT_EQ(FormatMeanWithUnit(kDc1Power, mean(12345, 1)).toStdString(), "1.235 W");
    EXPECT_EQ(FormatIntegral(kDc1Power, 12.3456).toStdString(), "12.346 Wh");
    EXPECT_EQ(FormatIntegral(kAc1Power, 0.5).toStdString(), "0.500 VAh");
    EXPECT_EQ(FormatIntegral(kAc1Amps, -2.0).toStdString(), "-2.000 Ah");
}

TEST(ViewerChannels, TypedValuesInStoredUnits) {
    const struct {
        std::size_t channel;
        const char* text;
        // Empty where the text must be refused: no number at all, an exponent, or a value finer
        // than one stored unit. "11.051" is refused for its third decimal, while "11.050" passes
        // because dropping the zero loses nothing.
        std::optional<std::int64_t> stored;
    } cases[] = {
        {kDc1Power, "1840.25", 18402500},
        {kDc1Power, "-0.0001", -1},
        {kDc1Power, "1.00005", {}},
        {kDc1Volts, "11", 1100},
        {kDc1Volts, "11.5", 1150},
        {kDc1Volts, " 11.05 ", 1105},
        {kAc1Amps, "-0.05", -5},
        {kDc1Volts, "400", 40000},
        {kDc1Volts, "11.", 1100},
        {kDc1Volts, "11.051", {}},
        {kDc1Volts, "11.050", 1105},
        {kDc1Volts, "", {}},
        {kDc1Volts, "-", {}},
        {kDc1Volts, "1e3", {}},
        {kAc1Rpm, "1500", 1500},
        {kAc1Rpm, "1500.0", 1500},
        {kAc1Rpm, "1500.5", {}},
        {kTemperature, "-3.2", -320},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseValue(c.channel, QString::fromLatin1(c.text)), c.stored) << c.text;
    }
    // A bound may lie outside what a 16-bit record can hold, as 40000 does. For power it keeps the
    // decimals it needs, so -1 reads -0.0001 W where two decimals would show zero.
    EXPECT_EQ(FormatBound(kDc1Volts, 40000).toStdString(), "400.00 V");
    EXPECT_EQ(FormatBound(kAc1Rpm, -7).toStdString(), "-7 rpm");
    EXPECT_EQ(FormatBound(kDc1Power, 18402500).toStdString(), "1840.25 W");
    EXPECT_EQ(FormatBound(kDc1Power, -1).toStdString(), "-0.0001 W");
}

TEST(ViewerChannels, GroupsHoldEveryChannelOnceEachPowerWithItsInput) {
    std::vector<int> seen(measure::kAllChannelCount);
    for (const ChannelGroup& g : ChannelGroups()) {
        for (const std::size_t c : g.channels) {
            ++seen[c];
            EXPECT_EQ(measure::ChannelOf(c).input, g.input) << ChannelName(c).toStdString();
        }
    }
    // Comparing with all ones catches both a channel left out of the groups and one listed twice.
    EXPECT_EQ(seen, std::vector<int>(measure::kAllChannelCount, 1));
    EXPECT_EQ(ChannelGroups().front().title.toStdString(), "AC 1");
    EXPECT_EQ(ChannelGroups()[11].title.toStdString(), "DC 10");
    render::InputNames names;
    // Names are indexed by input, like the groups: 0 and 1 are AC, 2 is DC 1, so 4 is DC 3.
    names[4] = QStringLiteral("Pump 3 feed");
    EXPECT_EQ(GroupTitle(ChannelGroups()[4], names).toStdString(), "DC 3 (Pump 3 feed)");
    EXPECT_EQ(ChannelLabel(measure::PowerChannel(4), names).toStdString(), "dc3 power (Pump 3 feed)");
    EXPECT_EQ(ChannelShortName(kAc1Power).toStdString(), "Apparent power");
}

TEST(ViewerChannels, FirstShownAreTheVoltsThatChange) {
    LogColumns c = test::RandomWalkColumns(50);
    // Flattening the random walk makes every channel constant, so that each change made below is
    // the only one in its channel.
    for (auto& values : c.channels) std::fill(values.begin(), values.end(), std::int16_t{7});
    render::ChannelSet allVolts;
    for (std::size_t ch : {2, 5, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26}) allVolts.set(ch);
    EXPECT_EQ(DefaultChannels(c), allVolts) << "nothing changes: all AC and DC volts";

    // One differing record is enough for a channel to count as changing.
    c.channels[kDc1Volts][20] = 8;
    c.channels[kBattery][3] = 1;  // the battery is no AC or DC channel
    c.channels[kAc1Amps][3] = 1;  // nor are amps
    EXPECT_EQ(DefaultChannels(c), render::ChannelSet().set(kDc1Volts));
}

TEST(ViewerChannels, RangeStatisticsAndIntegralsAgreeWithAScanOverEveryRange) {
    LogColumns columns;
    const std::vector<std::int16_t> values = {5, -3, 7, 7, 0, -8, 2, 12, -1, 12, -8, 4, 3};
    // The run time stands still once and goes back once: breaks that add nothing.
    columns.runtime = {0, 2, 4, 4, 7, 9, 3, 5, 6, 8, 11, 12, 20};
    // Every channel needs as many values as there are run times, including those the test doesn't
    // look at.
    for (auto& channel : columns.channels) channel.assign(values.size(), 0);
    columns.channels[kAc1Amps] = values;
    columns.channels[kDc1Amps] = values;
    // Both 16-bit extremes are in here, so sums and products with the amps leave the 16-bit range:
    // -32768 * 12 = -393216.
    columns.channels[kDc1Volts] = {1200, 1190, -1180, 32767, 1100, 1000, 900, -32768, 1210, 1220, 1200, 1200, 1201};
    const plot::DecimationCache cache(columns);
    const RangeStats stats(columns, cache);
    const auto timeBase = measure::TimeBase::FromNanoseconds(2'500'000'000);
    ASSERT_TRUE(timeBase);
    for (std::size_t first = 0; first < values.size(); ++first) {
        // Ranges are half-open and never empty; 13 records give 91 of them, so each break falls
        // inside some ranges, at the edge of others and outside the rest.
        for (std::size_t last = first + 1; last <= values.size(); ++last) {
            SCOPED_TRACE(testing::Message() << first << ".." << last);
            const measure::RangeIntegrals exact = measure::Integrate(columns, first, last, *timeBase);
            for (const std::size_t c : {kAc1Amps, kDc1Power, kDc1Volts}) {
                const ChannelStats scan = StatsOf(columns, c, first, last);
                const ChannelStats fast = stats.Of(c, first, last);
                EXPECT_EQ(fast.min, scan.min);
                EXPECT_EQ(fast.max, scan.max);
                EXPECT_EQ(fast.sum, scan.sum);
                EXPECT_EQ(fast.count, scan.count);
                // Compared without a tolerance: the quick way must give the very result of
                // integrating record by record.
                EXPECT_EQ(stats.IntegralOf(c, first, last, *timeBase), exact.Of(c));
            }
            // Over all 13 records the forward steps add up to 26 counts, and two steps are breaks.
            EXPECT_EQ(stats.RunTime().Counts(first, last), exact.counts);
            EXPECT_EQ(stats.RunTime().Breaks(first, last), exact.breaks);
        }
    }
}

TEST(ViewerChannels, DifferencesCarryTheirSign) {
    EXPECT_EQ(FormatDifference(kDc1Volts, 160).toStdString(), "+1.60 V");
    EXPECT_EQ(FormatDifference(kDc1Volts, -5).toStdString(), "-0.05 V");
    EXPECT_EQ(FormatDifference(kDc1Volts, 0).toStdString(), "0.00 V");
    // The widest difference of two 16-bit values, -32768 - 32767, needs more than 16 bits.
    EXPECT_EQ(FormatDifference(kAc1Rpm, -65535).toStdString(), "-65535 rpm");
}

TEST(ViewerChannels, RecordsInAViewOnEitherAxis) {
    LogColumns c = test::RandomWalkColumns(10);
    c.runtime = {100, 110, 120, 130, 140, 150, 160, 170, 180, 190};
    render::PlotView v;
    // The view's right end is exclusive, and so is last. Run times 115..140 take in 120 and 130,
    // records 2 and 3, giving 2..4. A view between two records, 3.2..3.9, gives the empty range
    // 4..4.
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
    // Lowest x, highest x and the narrowest width a view may have.
    const XLimits limits{0.0, 1000.0, 10.0};
    render::PlotView v;
    v.x0 = 0.0;
    v.x1 = 1000.0;
    const auto expectRange = [](const render::PlotView& got, double x0, double x1) {
        EXPECT_DOUBLE_EQ(got.x0, x0);
        EXPECT_DOUBLE_EQ(got.x1, x1);
    };
    SCOPED_TRACE("zoom around a point keeps it in place");
    // The width halves to 500 and 250 stays a quarter of the way in: 250 - 125 = 125.
    expectRange(ZoomedAround(v, 250.0, 0.5, limits), 125.0, 625.0);
    expectRange(ZoomedAround(v, 250.0, 2.0, limits), 0.0, 1000.0);     // never beyond the file
    expectRange(ZoomedAround(v, 500.0, 0.001, limits), 495.0, 505.0);  // nor below the narrowest
    v.x0 = 100.0;
    v.x1 = 200.0;
    // Four times the width around 150 would be -50..350; the view is shifted, not cut, so it keeps
    // its width of 400.
    expectRange(ZoomedAround(v, 150.0, 4.0, limits), 0.0, 400.0);  // pushed back from the left end
    expectRange(Panned(v, 50.0, limits), 150.0, 250.0);
    // Panning past an end stops there with the width kept: -400..-300 becomes 0..100.
    expectRange(Panned(v, -500.0, limits), 0.0, 100.0);
    expectRange(Panned(v, 5000.0, limits), 900.0, 1000.0);
    // The ends may come in either order, as when a range is dragged leftwards.
    expectRange(ZoomedTo(v, 700.0, 300.0, limits), 300.0, 700.0);
    // A width of 1 grows to 10 around 998.5, giving 993.5..1003.5, which is then shifted back to
    // end at 1000.
    expectRange(ZoomedTo(v, 998.0, 999.0, limits), 990.0, 1000.0);
    expectRange(Clamped(v, limits), 100.0, 200.0);
}

}  // namespace
}  // namespace kx470::viewer
