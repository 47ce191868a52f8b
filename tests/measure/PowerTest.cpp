// SPDX-License-Identifier: GPL-3.0-or-later
// The derived power channels beside the file's columns: names, exact values, rounding, statistics.

#include <gtest/gtest.h>

#include <string>

#include "measure/Channels.h"
#include "tests/measure/TypedColumns.h"

namespace kx470::measure {
namespace {

// Builds tiny files from typed columns and checks the power channels derived from them: how they
// are found by name or number, their exact products, their rounding as text and as JSON, and their
// statistics. Stored volts and amps are whole hundredths, so a product is a whole number of
// ten-thousandths and stays exact until it is formatted. Text rounds power to two decimals and
// JSON keeps four. The dc3 input serves as the example in most cases, with its volts and amps
// columns named below.
constexpr std::size_t kDc3 = 4;  // kInputs: ac1, ac2, dc1, dc2, dc3
const std::size_t kDc3Volts = kInputs[kDc3].volts;
const std::size_t kDc3Amps = kInputs[kDc3].amps;

TEST(PowerChannels, AreNamedAsTheColumnsAreAndFoundByTheirOptionNames) {
    // The total is 28 columns of the file plus 12 power channels, one for each of the 2 AC and 10
    // DC inputs. The 28 are temperature, battery, three columns per AC input and two per DC input.
    EXPECT_EQ(kAllChannelCount, 40u);
    EXPECT_EQ(ChannelOf(PowerChannel(kDc3)).name, "dc3 power");
    EXPECT_EQ(OptionName(PowerChannel(kDc3)), "dc3-power");
    EXPECT_EQ(OptionName(PowerChannel(0)), "ac1-power");
    EXPECT_EQ(OptionName(kAllChannelCount - 1), "dc10-power");
    EXPECT_EQ(UnitSymbol(ChannelOf(PowerChannel(0)).quantity), "VA");  // apparent power
    EXPECT_EQ(UnitSymbol(ChannelOf(PowerChannel(kDc3)).quantity), "W");
    EXPECT_EQ(ChannelOf(kDc3Volts).name, "dc3 volts");
    EXPECT_EQ(ChannelOf(kDc3Amps).input, kDc3);
    EXPECT_EQ(ChannelOf(kTemperatureChannel).input, kNoInput);
    EXPECT_EQ(ChannelOf(kFirstAcChannel + 2).name, "ac1 rpm");
    EXPECT_EQ(ChannelOf(kFirstAcChannel + 2).input, 0u);

    const struct {
        const char* name;
        std::optional<std::size_t> channel;
    } cases[] = {
        {"dc3-power", PowerChannel(kDc3)}, {"DC3 Power", PowerChannel(kDc3)},
        {"ac2-power", PowerChannel(1)},    {"dc10-power", PowerChannel(11)},
        {"dc1-volts", kFirstDcChannel},    {"temperature", kTemperatureChannel},
        {"dc11-power", std::nullopt},      {"power", std::nullopt},
        {"dc3power", std::nullopt},        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ChannelByName(c.name), c.channel) << c.name;
    // Every channel's option name leads back to it: no two channels share a name.
    for (std::size_t ch = 0; ch < kAllChannelCount; ++ch) EXPECT_EQ(ChannelByName(OptionName(ch)), ch);

    std::string bad;
    // A list may mix names, in either case, with column numbers. Here 2 is the temperature and 29
    // the last of the file's own columns, so 1 and 30 in the refusals below fall just outside;
    // power has no number and goes by name.
    const std::optional<ChannelSet> list = ParseChannelList("dc3-power,AC1-Power,2,29,dc3-volts", bad);
    ASSERT_TRUE(list) << bad;
    EXPECT_EQ(*list, ChannelSet()
                         .set(PowerChannel(kDc3))
                         .set(PowerChannel(0))
                         .set(kTemperatureChannel)
                         .set(kChannelCount - 1)
                         .set(kDc3Volts));
    // An empty element is refused wherever it stands, as is an empty list.
    for (const char* wrong : {"dc3-power,dc11-power", "1", "30", "dc3-power,", "", "2,,3"}) {
        EXPECT_FALSE(ParseChannelList(wrong, bad)) << wrong;
    }
    ParseChannelList("dc3-power,dc11-power", bad);
    // The out parameter holds the element at fault, not the whole list, so a message can quote it.
    EXPECT_EQ(bad, "dc11-power");
    ParseChannelList("30", bad);
    EXPECT_EQ(bad, "30");
}

// Steps are the plain product of the stored values: 1234 * 567 = 699678, which is 69.9678 W. Shown
// with two decimals, 1.2350 goes to 1.24 and -1.2350 to -1.24, away from zero on both sides. The
// sign goes when the rounded value is zero: -0.0049 reads 0.00 as text but stays -0.0049 in JSON.
TEST(PowerChannels, AreVoltsTimesAmpsExactlyAndRoundHalfAwayFromZero) {
    const struct {
        std::int16_t volts, amps;  // hundredths
        std::int64_t steps;        // ten-thousandths
        const char* text;
        const char* json;
    } cases[] = {
        {1234, 567, 699678, "69.97", "69.9678"},
        {-1234, 567, -699678, "-69.97", "-69.9678"},
        {247, 50, 12350, "1.24", "1.2350"},      // exactly half: away from zero
        {-247, 50, -12350, "-1.24", "-1.2350"},  // and on the negative side too
        {53, 233, 12349, "1.23", "1.2349"},
        {-53, 233, -12349, "-1.23", "-1.2349"},
        {-7, 7, -49, "0.00", "-0.0049"},  // no "-0.00"
        {-5, 10, -50, "-0.01", "-0.0050"},
        {5, 1, 5, "0.00", "0.0005"},
        {0, -300, 0, "0.00", "0.0000"},
        {-32768, -32768, 1073741824, "107374.18", "107374.1824"},  // the largest, still exact
        {32767, -32768, -1073709056, "-107370.91", "-107370.9056"},
    };
    for (const auto& c : cases) {
        // One record at run time 0; the channels not given here are filled with 0.
        const LogColumns columns = test::TypedColumns({0}, {{kDc3Volts, {c.volts}}, {kDc3Amps, {c.amps}}});
        EXPECT_EQ(PowerAt(columns, kDc3, 0), c.steps) << c.volts << " x " << c.amps;
        EXPECT_EQ(ValueAt(columns, PowerChannel(kDc3), 0), c.steps);
        EXPECT_EQ(FormatValue(PowerChannel(kDc3), c.steps), c.text);
        EXPECT_EQ(JsonNumber(PowerChannel(kDc3), c.steps), c.json);
        // The cast loses nothing: the largest product, -32768 squared, is 1,073,741,824, about
        // half of what 32 signed bits hold.
        EXPECT_EQ(PowerColumn(columns, kDc3), std::vector<std::int32_t>{static_cast<std::int32_t>(c.steps)});
    }
    EXPECT_EQ(FormatValueWithUnit(PowerChannel(0), 18400000), "1840.00 VA");
    EXPECT_EQ(FormatValueWithUnit(PowerChannel(kDc3), -12350), "-1.24 W");
    // The file's own columns keep their text.
    EXPECT_EQ(FormatValueWithUnit(kDc3Volts, -5), "-0.05 V");
    EXPECT_EQ(FormatValueWithUnit(kFirstAcChannel + 2, 1500), "1500 rpm");
    EXPECT_EQ(FormatValueWithUnit(kTemperatureChannel, 2500), "25.00 \u00b0C");
    EXPECT_EQ(JsonNumber(kDc3Volts, 1234), "12.34");
}

TEST(PowerChannels, HaveStatisticsOverARangeLikeTheColumns) {
    // Power: 24.0000 W, -1.2340 W, -1.2350 W, 0.5000 W: records 2 and 3 are the range [1, 3).
    const LogColumns columns =
        test::TypedColumns({0, 1, 2, 3}, {{kDc3Volts, {1200, -1234, -247, 100}}, {kDc3Amps, {200, 10, 50, 50}}});
    // The end index is exclusive and indexes count from 0, so 1 and 3 take in the second and third
    // records: -1234 * 10 = -12340 and -247 * 50 = -12350.
    const ChannelStats power = StatsOf(columns, PowerChannel(kDc3), 1, 3);
    EXPECT_EQ(power.min, -12350);
    EXPECT_EQ(power.max, -12340);
    EXPECT_EQ(power.count, 2u);
    EXPECT_EQ(power.sum, -24690);
    // The mean -1.2345 is a tie at three decimals: away from zero; JSON keeps four.
    EXPECT_EQ(FormatMean(PowerChannel(kDc3), power), "-1.235");
    EXPECT_EQ(JsonMeanNumber(PowerChannel(kDc3), power), "-1.2345");

    const ChannelStats all = StatsOf(columns, PowerChannel(kDc3), 0, 4);
    EXPECT_EQ(all.min, -12350);
    EXPECT_EQ(all.max, 240000);
    EXPECT_EQ(FormatMean(PowerChannel(kDc3), all), "5.508");  // 22.0310 / 4 = 5.50775
    // The sum is 220310 steps and a quarter of it 55077.5, a tie at the fourth decimal that goes
    // up to 5.5078.
    EXPECT_EQ(JsonMeanNumber(PowerChannel(kDc3), all), "5.5078");

    const ChannelStats volts = StatsOf(columns, kDc3Volts, 0, 3);  // 12.00, -12.34, -2.47
    EXPECT_EQ(volts.min, -1234);
    EXPECT_EQ(volts.max, 1200);
    EXPECT_EQ(FormatMean(kDc3Volts, volts), "-0.937");  // -2.81 / 3 = -0.93666...
    // An empty range is allowed and has a count of 0, which a caller can test before using the
    // other figures.
    EXPECT_EQ(StatsOf(columns, kDc3Volts, 2, 2).count, 0u);
}

}  // namespace
}  // namespace kx470::measure
