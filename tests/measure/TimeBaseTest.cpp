// SPDX-License-Identifier: GPL-3.0-or-later
// The time base: read exactly from what a user types, spans in seconds and h:mm:ss, and which
// time base is in force.

#include <gtest/gtest.h>

#include "measure/TimeBase.h"

namespace kx470::measure {
namespace {

// Turns typed seconds into a time base held in whole nanoseconds, checks how spans of counts are
// worded with it, and checks which of several time bases is in force. The parser returns either a
// value or an error text. This helper dereferences the value unchecked to keep the tables short,
// so it must be given valid text. The span and choice tests build their time bases with it and so
// rest on the parsing tested first.
TimeBase Seconds(const char* text) { return *ParseTimeBase(text).value; }

// The accepted values run from 1 nanosecond to 1,000,000 s. Trailing zeros don't count as
// decimals, so 0.0100000000 passes with ten digits after the point, whereas 0.0000000001 is
// refused because its tenth is not zero. A negative number gets the message about being more than
// 0 s, but a lone minus sign is not a number.
TEST(TimeBase, IsReadAsTheDecimalTyped) {
    const struct {
        const char* text;
        std::int64_t nanoseconds;
    } good[] = {
        {"1", 1'000'000'000},         {"2.5", 2'500'000'000}, {"0.1", 100'000'000},  {"2.50", 2'500'000'000},
        {"0.000000001", 1},           {".5", 500'000'000},    {"5.", 5'000'000'000}, {"1000000", 1'000'000'000'000'000},
        {"0.0100000000", 10'000'000},
    };
    for (const auto& c : good) {
        const TimeBaseParse parsed = ParseTimeBase(c.text);
        // Ends the test on a refusal, since the next line dereferences the value.
        ASSERT_TRUE(parsed.value) << c.text << ": " << parsed.error;
        EXPECT_EQ(parsed.value->nanoseconds(), c.nanoseconds) << c.text;
    }
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"", "no number of seconds given"},
        {"0", "\"0\": a time base must be more than 0 s"},
        {"0.000", "\"0.000\": a time base must be more than 0 s"},
        {"-1", "\"-1\": a time base must be more than 0 s"},
        {"-0.5", "\"-0.5\": a time base must be more than 0 s"},
        {"2,5", "\"2,5\" is not a number of seconds (such as 1, 2.5 or 0.1)"},
        {"abc", "\"abc\" is not a number of seconds (such as 1, 2.5 or 0.1)"},
        {"1e3", "\"1e3\" is not a number of seconds (such as 1, 2.5 or 0.1)"},
        {" 2", "\" 2\" is not a number of seconds (such as 1, 2.5 or 0.1)"},
        {"+1", "\"+1\" is not a number of seconds (such as 1, 2.5 or 0.1)"},
        {".", "\".\" is not a number of seconds (such as 1, 2.5 or 0.1)"},
        {"-", "\"-\" is not a number of seconds (such as 1, 2.5 or 0.1)"},
        {"2 s", "\"2 s\" is not a number of seconds (such as 1, 2.5 or 0.1)"},
        {"0.0000000001", "\"0.0000000001\": a time base has at most nine decimals"},
        {"1000000.5", "\"1000000.5\": a time base is at most 1000000 s"},
        {"99999999999999999999", "\"99999999999999999999\": a time base is at most 1000000 s"},
    };
    for (const auto& c : bad) {
        const TimeBaseParse parsed = ParseTimeBase(c.text);
        EXPECT_FALSE(parsed.value) << c.text;
        EXPECT_EQ(parsed.error, c.error);
    }
}

TEST(TimeBase, StatesItselfAndItsSpans) {
    EXPECT_EQ(TimeBase().Statement(), "1 count = 1 s");
    EXPECT_EQ(Seconds("2.5").Statement(), "1 count = 2.5 s");
    EXPECT_EQ(Seconds("0.001").Statement(), "1 count = 0.001 s");
    const struct {
        std::int64_t counts;
        const char* timeBase;
        const char* text;
    } spans[] = {
        {11998, "1", "11998 (11998 s, 3:19:58)"},
        {3, "2.5", "3 (7.5 s, 0:00:07.5)"},
        {-50, "1", "-50 (-50 s, -0:00:50)"},
        {100000, "1", "100000 (100000 s, 27:46:40)"},
        {0, "2.5", "0 (0 s, 0:00:00)"},
        {7, "0.1", "7 (0.7 s, 0:00:00.7)"},
        // The longest span a file has at the longest time base: no overflow.
        {4294967295, "1000000", "4294967295 (4294967295000000 s, 1193046470833:20:00)"},
    };
    // The hours are not split into days or held to two digits: 100000 s is 27 h 46 min 40 s. In
    // the last case the span is about 4.3e24 nanoseconds, far beyond 64 bits, so multiplying
    // counts by nanoseconds in an int64 would overflow.
    for (const auto& s : spans) EXPECT_EQ(SpanText(s.counts, Seconds(s.timeBase)), s.text);
    EXPECT_DOUBLE_EQ(SpanSeconds(3, Seconds("2.5")), 7.5);
}

// The first source present wins, in the order of the test's name. Giving all three distinct values
// shows which was taken, and the last row, with none given, must yield 1 s.
TEST(TimeBase, TheOptionWinsThenTheProfileThenTheFileThenOneSecond) {
    const std::optional<TimeBase> option = Seconds("3");
    const std::optional<TimeBase> profile = Seconds("2");
    const std::optional<TimeBase> file = Seconds("0.5");
    const std::optional<TimeBase> none;
    const struct {
        std::optional<TimeBase> option, profile, file;
        TimeBase chosen;
        TimeBaseSource source;
    } cases[] = {
        {option, profile, file, *option, TimeBaseSource::Option},
        {option, none, none, *option, TimeBaseSource::Option},
        {none, profile, file, *profile, TimeBaseSource::Profile},
        {none, none, file, *file, TimeBaseSource::FileSettings},
        {none, none, none, TimeBase(), TimeBaseSource::Default},
    };
    for (const auto& c : cases) {
        const TimeBaseChoice choice = ChooseTimeBase(c.option, c.profile, c.file);
        EXPECT_EQ(choice.timeBase, c.chosen);
        // The source is checked beside the value, because a time base of 1 s alone can't tell a
        // default from one that was set.
        EXPECT_EQ(choice.source, c.source);
    }
    EXPECT_EQ(TimeBaseSourceText(TimeBaseSource::Profile), "the profile");
}

}  // namespace
}  // namespace kx470::measure
