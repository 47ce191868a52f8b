// SPDX-License-Identifier: GPL-3.0-or-later
// Limits in a profile: read as the decimals written, in each channel's own steps, and refused
// with where and what when they are wrong.

#include <gtest/gtest.h>

#include <string>

#include "measure/Channels.h"
#include "measure/Profile.h"

namespace kx470::measure {
namespace {

// Parses limits out of small profile texts and checks the whole-number steps they become, the text
// that describes them and the messages for wrong ones. A limit reaches the code in two ways: as a
// JSON number inside a profile, through ParseProfile, or as typed text for one channel, through
// ParseLimitValue. Both refuse surplus decimals and values out of range with the same wording, and
// the profile route puts the file and the key's path in front. The channel constants below are
// shared by the tests and say which column, file or derived, a limit belongs to.
const std::size_t kDc1Volts = kInputs[2].volts;
const std::size_t kDc2Volts = kInputs[3].volts;
const std::size_t kAc1Rpm = kFirstAcChannel + 2;
const std::size_t kDc1Power = PowerChannel(2);
const std::size_t kAc1Power = PowerChannel(0);

// Wraps the limits in a minimal profile and returns what was parsed. A refusal is recorded with
// EXPECT_TRUE, since gtest's ASSERT macros need a function returning void, and an empty Limits
// comes back so that nothing is read from an absent profile.
Limits LimitsOf(const std::string& limits) {
    const ProfileRead read = ParseProfile(R"({"limits": )" + limits + "}", "p.json");
    EXPECT_TRUE(read.profile) << limits << ": " << read.error.message();
    return read.profile ? read.profile->limits : Limits{};
}

TEST(Limits, AreTheDecimalsWrittenInEachChannelsSteps) {
    // 1.13, 0.57 and 14.4 times 100 in binary floating point are 112.99999999999999,
    // 56.99999999999999 and 1440.0000000000002: a limit is the decimal, not such a product.
    const Limits limits = LimitsOf(R"({"dc2-volts": {"min": 0.57, "max": 1.13, "for_s": 2.5},
        "dc1-volts": {"min": 11.0, "max": 14.4}, "dc1-power": {"max": 150.1234}, "ac1-power": {"min": -0.0001},
        "ac1-rpm": {"min": 1450, "max": 1550.0, "for_s": 0}, "temperature": {"min": null, "max": 60}})");
    // Bounds are in the channel's smallest step: 14.4 V is 1440 hundredths, 150.1234 W is
    // 1,501,234 ten-thousandths and 1450 rpm stays 1450. for_s is held in nanoseconds, so 2.5
    // becomes 2,500,000,000. A null min equals an absent one, whereas a for_s of 0 is kept as 0
    // and not dropped.
    const Limits expected{
        {kTemperatureChannel, std::nullopt, 6000, std::nullopt},
        {kAc1Rpm, 1450, 1550, 0},
        {kDc1Volts, 1100, 1440, std::nullopt},
        {kDc2Volts, 57, 113, 2'500'000'000},
        {kAc1Power, -1, std::nullopt, std::nullopt},
        {kDc1Power, std::nullopt, 1'501'234, std::nullopt},
    };
    EXPECT_EQ(limits, expected);  // in the channels' order, whatever the profile's

    // One value is a limit too: only records at exactly that value are inside.
    EXPECT_EQ(LimitsOf(R"({"dc1-volts": {"min": 12, "max": 12}})"), (Limits{{kDc1Volts, 1200, 1200, std::nullopt}}));
    // A profile may set no limits at all, which is not an error.
    EXPECT_TRUE(LimitsOf("{}").empty());

    // The indexes follow the sorted order of expected, so 2 is dc1 volts, 3 is dc2 volts and 5 is
    // dc1 power.
    EXPECT_EQ(LimitText(expected[2]), "min 11.00 V, max 14.40 V");
    EXPECT_EQ(LimitText(expected[3]), "min 0.57 V, max 1.13 V, for at least 2.5 s");
    EXPECT_EQ(LimitText(expected[5]), "max 150.1234 W");
    // Power drops to two decimals when the last two are zero, so 1,501,000 steps read 150.10,
    // while 1,501,234 above needs all four.
    EXPECT_EQ(LimitText({kDc1Power, 1'500'000, 1'501'000, std::nullopt}), "min 150.00 W, max 150.10 W");
    // A for_s of 0 is still stated, which tells it apart from a limit that gives none.
    EXPECT_EQ(LimitText(expected[1]), "min 1450 rpm, max 1550 rpm, for at least 0 s");
}

// Each row has either steps and an empty error, or no steps and a message. The accepted extremes
// are the ends of what a channel can hold: power runs from 327.67 * -327.68 = -107370.9056 to
// -327.68 squared = 107374.1824, and one step more, 107374.1825, is refused. The 35-digit number
// must come back as out of range and not overflow on the way.
TEST(Limits, TypedAsTextAreExactOrRefused) {
    const struct {
        std::size_t channel;
        const char* text;
        std::optional<std::int64_t> steps;
        const char* error;
    } cases[] = {
        {kDc1Volts, "11.50", 1150, ""},
        {kDc1Volts, "11.500", 1150, ""},  // zeros beyond the channel's decimals add nothing
        {kDc1Volts, "-0.05", -5, ""},
        {kDc1Volts, "-327.68", -32768, ""},
        {kDc1Power, "-107370.9056", -1'073'709'056, ""},
        {kDc1Power, "107374.1824", 1'073'741'824, ""},
        {kDc1Volts, "11.505", std::nullopt, "11.505 has more decimals than dc1 volts is recorded with (2 decimals)"},
        {kAc1Rpm, "1500.5", std::nullopt, "1500.5 has more decimals than ac1 rpm is recorded with (no decimals)"},
        {kDc1Power, "0.00001", std::nullopt, "0.00001 has more decimals than dc1 power is recorded with (4 decimals)"},
        {kDc1Volts, "327.68", std::nullopt, "327.68 is beyond what dc1 volts can record (-327.68 to 327.67 V)"},
        {kDc1Power, "107374.1825", std::nullopt,
         "107374.1825 is beyond what dc1 power can record (-107370.9056 to 107374.1824 W)"},
        {kAc1Rpm, "99999999999999999999999999999999999", std::nullopt,
         "99999999999999999999999999999999999 is beyond what ac1 rpm can record (-32768 to 32767 rpm)"},
        {kDc1Volts, "", std::nullopt, "\"\" is not a number"},
        {kDc1Volts, "-", std::nullopt, "\"-\" is not a number"},
        {kDc1Volts, ".5", std::nullopt, "\".5\" is not a number"},
        {kDc1Volts, "5.", std::nullopt, "\"5.\" is not a number"},
        {kDc1Volts, "1e3", std::nullopt, "\"1e3\" is not a number"},
        {kDc1Volts, "+5", std::nullopt, "\"+5\" is not a number"},
    };
    for (const auto& c : cases) {
        const LimitValueParse parsed = ParseLimitValue(c.channel, c.text);
        // Both results are compared in each case, so a success that leaves an error behind fails
        // too.
        EXPECT_EQ(parsed.steps, c.steps) << c.text;
        EXPECT_EQ(parsed.error, c.error) << c.text;
    }
}

// Each case is one faulty limits value with the full message it must give, from the key's path to
// the reason. A fault in a bound names the bound, as in limits.dc1-volts.min, while one that
// concerns the pair, such as min above max, names the channel alone.
TEST(Limits, ThatAreWrongAreRefusedWithTheirKeysPath) {
    const struct {
        const char* limits;
        const char* message;
    } cases[] = {
        {R"({"dc1-volts": {"min": 14.4, "max": 11}})", "limits.dc1-volts: min 14.40 is above max 11.00"},
        {R"({"dc1-volts": {}})", "limits.dc1-volts: gives neither min nor max"},
        {R"({"dc1-volts": {"for_s": 10, "max": null}})", "limits.dc1-volts: gives neither min nor max"},
        {R"({"dc11-volts": {"min": 1}})",
         "limits.dc11-volts: not a channel (temperature, battery, ac1-volts ... dc10-amps, ac1-power ... dc10-power)"},
        {R"({"dc1": {"min": 1}})",
         "limits.dc1: not a channel (temperature, battery, ac1-volts ... dc10-amps, ac1-power ... dc10-power)"},
        {R"({"DC1 volts": {"min": 1}})", "limits.DC1 volts: write it as dc1-volts"},
        {R"({"dc1-volts": {"mni": 1}})", "limits.dc1-volts.mni: not a key of a limit (min, max, for_s)"},
        {R"({"dc1-volts": {"min": 11.005}})",
         "limits.dc1-volts.min: 11.005 has more decimals than dc1 volts is recorded with (2 decimals)"},
        {R"({"ac1-rpm": {"max": 1500.5}})",
         "limits.ac1-rpm.max: 1500.5 has more decimals than ac1 rpm is recorded with (no decimals)"},
        {R"({"dc1-power": {"max": 1.23456}})",
         "limits.dc1-power.max: 1.23456 has more decimals than dc1 power is recorded with (4 decimals)"},
        {R"({"dc1-volts": {"max": 1440}})",
         "limits.dc1-volts.max: 1440 is beyond what dc1 volts can record (-327.68 to 327.67 V)"},
        {R"({"dc1-volts": {"max": 1e300}})", "limits.dc1-volts.max: is beyond what dc1 volts can record"},
        {R"({"dc1-volts": {"min": "11"}})", "limits.dc1-volts.min: must be a number in V, such as 11.5"},
        {R"({"dc1-volts": {"min": 11, "for_s": -1}})", "limits.dc1-volts.for_s: -1: a duration is at least 0 s"},
        {R"({"dc1-volts": {"min": 11, "for_s": 0.0000000001}})",
         "limits.dc1-volts.for_s: 0.0000000001: a duration has at most nine decimals"},
        {R"({"dc1-volts": {"min": 11, "for_s": 1000000001}})",
         "limits.dc1-volts.for_s: 1000000001: a duration is at most 1000000000 s"},
        {R"({"dc1-volts": {"min": 11, "for_s": "10"}})",
         "limits.dc1-volts.for_s: must be a number of seconds, such as 10 or 2.5"},
        {R"({"dc1-volts": {"min": 11, "min": 12}})", "limits.dc1-volts.min: is given twice"},
        {R"({"dc1-volts": 11})", "limits.dc1-volts: must be an object such as {\"min\": 11.0, \"max\": 14.4}"},
        {R"(["dc1-volts"])",
         "limits: must be an object of limits by channel, such as {\"dc1-volts\": {\"min\": 11.0}}"},
    };
    for (const auto& c : cases) {
        // The value is pasted in as raw JSON, so a case can hold a repeated key or something other
        // than an object.
        const ProfileRead read = ParseProfile(std::string(R"({"limits": )") + c.limits + "}", "p.json");
        // A single wrong limit refuses the whole profile; the valid parts are not handed back.
        EXPECT_FALSE(read.profile) << c.limits;
        EXPECT_EQ(read.error.message(), std::string("p.json: ") + c.message) << c.limits;
    }
}

}  // namespace
}  // namespace kx470::measure
