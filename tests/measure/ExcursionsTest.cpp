// SPDX-License-Identifier: GPL-3.0-or-later
// Excursions outside limits and the verdict on them, typed out on small files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "measure/Channels.h"
#include "measure/Excursions.h"
#include "tests/measure/ExcursionFile.h"
#include "tests/measure/TypedColumns.h"

namespace kx470::measure {
namespace {

using test::kDc1Volts;
using test::kDc2Volts;
using test::Nanoseconds;
constexpr std::size_t kDc1 = 2;
const std::size_t kDc1Amps = kInputs[kDc1].amps;
const std::size_t kDc1Power = PowerChannel(kDc1);
constexpr LimitSide kBelow = LimitSide::Below;
constexpr LimitSide kAbove = LimitSide::Above;

// The parse result is dereferenced unchecked, so the text must be one that ParseTimeBase accepts.
TimeBase Seconds(const char* text) { return *ParseTimeBase(text).value; }

// An excursion as a test types it: channel, side, limit, first, last, duration in counts,
// worst value and its record, whether it counts.
Excursion E(std::size_t channel, LimitSide side, std::int64_t limit, std::size_t first, std::size_t last,
            std::int64_t counts, std::int64_t worst, std::size_t worstAt, bool counting = true) {
    // The values go in by position, so a change in the order of Excursion's fields has to be made
    // here and in the parameters as well.
    return {channel, side, limit, first, last, counts, worst, worstAt, counting};
}

// A duration runs from the first record's run time to that of the record after the last one, so a
// single record can last: record 3 alone gives 10 counts, and records 6 to 8 give 30, up to record
// 9. Limits and worst values are typed in hundredths of a volt, 1440 being 14.40 V.
TEST(Excursions, AreTheStretchesOutsideWithTheirDurationAndWorstValue) {
    const LogColumns file = test::ExcursionFile();
    const struct {
        const char* what;
        Limits limits;
        std::vector<Excursion> excursions;  // of the first limit
        // The sum over the excursions in counts, those too short to count included: 10 + 10 + 30 =
        // 50 in the third case, although only the 30 counts there.
        std::int64_t outside;
        // One counting excursion is enough to fail. Excursions that are listed but do not count
        // leave the verdict a pass.
        bool pass;
    } cases[] = {
        {"none: records exactly at both limits are inside", {{kDc1Volts, 1090, 1500, std::nullopt}}, {}, 0, true},
        {"the first record's own, the single record, the three records; the last at 14.40 V is inside",
         {{kDc1Volts, 1100, 1440, std::nullopt}},
         {E(kDc1Volts, kBelow, 1100, 0, 0, 10, 1090, 0), E(kDc1Volts, kBelow, 1100, 3, 3, 10, 1099, 3),
          E(kDc1Volts, kAbove, 1440, 6, 8, 30, 1500, 7)},
         50,
         false},
        {"shorter than for_s: do not count; at least for_s: counts",
         {{kDc1Volts, 1100, 1440, Nanoseconds(15)}},
         {E(kDc1Volts, kBelow, 1100, 0, 0, 10, 1090, 0, false), E(kDc1Volts, kBelow, 1100, 3, 3, 10, 1099, 3, false),
          E(kDc1Volts, kAbove, 1440, 6, 8, 30, 1500, 7)},
         50,
         false},
        {"all shorter than for_s: pass, the time outside still told",
         {{kDc1Volts, 1100, std::nullopt, Nanoseconds(11)}},
         {E(kDc1Volts, kBelow, 1100, 0, 0, 10, 1090, 0, false), E(kDc1Volts, kBelow, 1100, 3, 3, 10, 1099, 3, false)},
         20,
         true},
        {"at the last record: its own run time, 0 s, and it counts",
         {{kDc2Volts, 1000, std::nullopt, std::nullopt}},
         {E(kDc2Volts, kBelow, 1000, 9, 9, 0, 900, 9)},
         0,
         false},
        {"at the last record, with a for_s of 0",
         {{kDc2Volts, 1000, std::nullopt, 0}},
         {E(kDc2Volts, kBelow, 1000, 9, 9, 0, 900, 9)},
         0,
         false},
        {"at the last record, shorter than any for_s",
         {{kDc2Volts, 1000, std::nullopt, 1}},
         {E(kDc2Volts, kBelow, 1000, 9, 9, 0, 900, 9, false)},
         0,
         true},
    };
    for (const auto& c : cases) {
        // The range is half-open, from 0 up to but not including size(). With a default TimeBase a
        // count lasts one second, so 10 counts fall short of Nanoseconds(15) and 30 counts reach
        // it.
        const LimitCheck check = CheckLimits(file, c.limits, 0, file.size(), TimeBase());
        // An ASSERT, because front() below needs an element to refer to.
        ASSERT_EQ(check.channels.size(), 1u) << c.what;
        const ChannelCheck& channel = check.channels.front();
        EXPECT_EQ(channel.limit, c.limits.front()) << c.what;
        EXPECT_EQ(channel.excursions, c.excursions) << c.what;
        EXPECT_EQ(channel.outsideCounts, c.outside) << c.what;
        EXPECT_EQ(channel.Pass(), c.pass) << c.what;
        // With a single limit the file's verdict has to equal the channel's.
        EXPECT_EQ(check.Pass(), c.pass) << c.what;
    }
}

// Checks come back in the order of the limits given, one for each limit, and the file fails as
// soon as one of them does. The two calls differ only in dc2's min, 900 and then 1000, which moves
// dc2's last record from exactly at the limit to below it.
TEST(Excursions, OfTwoChannelsGiveEachItsVerdictAndTheFileOne) {
    const LogColumns file = test::ExcursionFile();
    // dc2 at exactly 9.00 V is inside its min: dc2 passes, dc1 fails, the file fails.
    LimitCheck check =
        CheckLimits(file, {{kDc1Volts, 1100, 1440, Nanoseconds(15)}, {kDc2Volts, 900, std::nullopt, std::nullopt}}, 0,
                    10, TimeBase());
    ASSERT_EQ(check.channels.size(), 2u);
    EXPECT_FALSE(check.channels[0].Pass());
    EXPECT_TRUE(check.channels[1].Pass());
    EXPECT_TRUE(check.channels[1].excursions.empty());
    EXPECT_FALSE(check.Pass());
    // Of dc1's excursions of 10, 10 and 30 counts only the last reaches its for_s of 15 s, and dc2
    // has none.
    EXPECT_EQ(check.CountingExcursions(), 1u);
    // Addresses are compared, so Of() must point into the check itself and not at a copy. A
    // channel without a limit gives null, here dc1's power, although dc1's volts are checked.
    EXPECT_EQ(check.Of(kDc2Volts), &check.channels[1]);
    EXPECT_EQ(check.Of(kDc1Power), nullptr);

    // Both fail; the longest counting excursions come first, of both channels.
    check = CheckLimits(file, {{kDc1Volts, 1100, 1440, Nanoseconds(15)}, {kDc2Volts, 1000, std::nullopt, std::nullopt}},
                        0, 10, TimeBase());
    EXPECT_FALSE(check.channels[1].Pass());
    // One from each channel: dc1's 30 counts, and dc2's excursion at the last record, which lasts
    // 0 counts but counts because its limit sets no for_s.
    EXPECT_EQ(check.CountingExcursions(), 2u);
    // The pointers lead into check, so they hold only as long as check is neither reassigned nor
    // changed. Asking for 5 gives 2, as dc1's two short excursions are left out and not used to
    // fill up the list.
    const std::vector<const Excursion*> longest = LongestExcursions(check, 5);
    ASSERT_EQ(longest.size(), 2u);
    EXPECT_EQ(longest[0], &check.channels[0].excursions[2]);  // 30 counts
    EXPECT_EQ(longest[1], &check.channels[1].excursions[0]);  // 0 counts
    EXPECT_EQ(LongestExcursions(check, 1).size(), 1u);

    // Two passing limits: the file passes; no limits at all: it passes too.
    EXPECT_TRUE(CheckLimits(file, {{kDc1Volts, 1000, 1600, std::nullopt}, {kDc2Volts, 900, 1200, std::nullopt}}, 0, 10,
                            TimeBase())
                    .Pass());
    // Without limits there is nothing that could fail.
    EXPECT_TRUE(CheckLimits(file, {}, 0, 10, TimeBase()).Pass());
}

// A break is a step where the run time falls or stands still. The run time after it cannot be
// compared with the one before, so the excursion ends at its own last record and a new one begins
// behind the break if the value is still outside.
TEST(Excursions, EndAtABreakInTheRunTimeAndAtAChangeOfSide) {
    const struct {
        const char* what;
        // One run time and one dc1 value for each record; both lists of a case must have the same
        // length.
        std::vector<std::int32_t> runtime;
        std::vector<std::int16_t> dc1;
        std::vector<Excursion> excursions;
    } cases[] = {
        {"a reset inside: two excursions, the first to its own last run time",
         {0, 10, 20, 5, 15, 25},
         {1000, 1000, 1000, 1000, 1200, 1000},
         {E(kDc1Volts, kBelow, 1100, 0, 2, 20, 1000, 0), E(kDc1Volts, kBelow, 1100, 3, 3, 10, 1000, 3),
          E(kDc1Volts, kBelow, 1100, 5, 5, 0, 1000, 5)}},
        {"a run time that stands still",
         {0, 10, 10, 20},
         {1000, 990, 980, 1000},
         {E(kDc1Volts, kBelow, 1100, 0, 1, 10, 990, 1), E(kDc1Volts, kBelow, 1100, 2, 3, 10, 980, 2)}},
        {"a break just after an excursion: its own last run time",
         {0, 10, 20, 0, 10},
         {1200, 1000, 1000, 1200, 1200},
         {E(kDc1Volts, kBelow, 1100, 1, 2, 10, 1000, 1)}},
        {"from below straight to above: one for each limit",
         {0, 10, 20, 30},
         {1000, 1500, 1600, 1200},
         {E(kDc1Volts, kBelow, 1100, 0, 0, 10, 1000, 0), E(kDc1Volts, kAbove, 1440, 1, 2, 20, 1600, 2)}},
        {"the worst is the first record with it",
         {0, 1, 2, 3},
         {1000, 900, 900, 950},
         {E(kDc1Volts, kBelow, 1100, 0, 3, 3, 900, 1)}},
        {"every record outside: the whole file",
         {7, 8, 9},
         {1000, 1000, 1000},
         {E(kDc1Volts, kBelow, 1100, 0, 2, 2, 1000, 0)}},
    };
    for (const auto& c : cases) {
        const LogColumns file = test::TypedColumns(c.runtime, {{kDc1Volts, c.dc1}});
        // In the reset case records 0 to 2 last 20 - 0 = 20 counts, cut at the break. Record 3
        // lasts 15 - 5 = 10, up to record 4, which is inside again. Record 5 is the last of the
        // file and lasts 0.
        const LimitCheck check = CheckLimits(file, {{kDc1Volts, 1100, 1440, std::nullopt}}, 0, file.size(), TimeBase());
        EXPECT_EQ(check.channels.front().excursions, c.excursions) << c.what;
    }
}

// Volts and amps are held in hundredths, so their product is a whole number of ten-thousandths of
// a watt: 1234 x 567 = 699678. Limits on a power channel are typed in that unit, which lets these
// cases sit exactly one unit to either side.
TEST(Excursions, OfPowerAreExactInTenThousandths) {
    // 12.34 V x 5.67 A = 69.9678 W at every record.
    const LogColumns file =
        test::TypedColumns({0, 1, 2}, {{kDc1Volts, {1234, 1234, 1234}}, {kDc1Amps, {567, 567, 567}}});
    // The auto return type makes this a copy, so the list outlives the temporary check it is taken
    // from.
    const auto excursions = [&](std::optional<std::int64_t> min, std::optional<std::int64_t> max) {
        return CheckLimits(file, {{kDc1Power, min, max, std::nullopt}}, 0, 3, TimeBase()).channels.front().excursions;
    };
    // Min and max both equal to the value: it is inside on both sides.
    EXPECT_TRUE(excursions(699678, 699678).empty());
    // One unit over the max. The excursion runs to the last record, so it lasts 2 - 0 = 2 counts,
    // and with equal values throughout the worst is the first record.
    EXPECT_EQ(excursions(std::nullopt, 699677),
              (std::vector<Excursion>{E(kDc1Power, kAbove, 699677, 0, 2, 2, 699678, 0)}));
    EXPECT_EQ(excursions(699679, std::nullopt),
              (std::vector<Excursion>{E(kDc1Power, kBelow, 699679, 0, 2, 2, 699678, 0)}));
    // The largest product the columns can hold, -327.68 V x -327.68 A.
    const LogColumns extreme = test::TypedColumns({0, 1}, {{kDc1Volts, {-32768, 0}}, {kDc1Amps, {-32768, 0}}});
    // 32768 x 32768 = 1'073'741'824, one more than the limit. Two negative factors give a positive
    // power, so the excursion is above. Record 1 has a power of 0 and ends it after 1 count.
    EXPECT_EQ(CheckLimits(extreme, {{kDc1Power, std::nullopt, 1'073'741'823, std::nullopt}}, 0, 2, TimeBase())
                  .channels.front()
                  .excursions,
              (std::vector<Excursion>{E(kDc1Power, kAbove, 1'073'741'823, 0, 0, 1, 1'073'741'824, 0)}));
}

TEST(Excursions, AreMeasuredWithTheTimeBaseAndForSExactly) {
    const LogColumns file = test::ExcursionFile();
    // Records 6 to 8 last 30 counts: 75 s at 2.5 s a count. A for_s of exactly 75 s is met; one
    // nanosecond more is not.
    const auto counts = [&](std::int64_t forNanoseconds) {
        // Only a max is given, so the short excursions below 11.00 V do not arise and front() is
        // the one of records 6 to 8.
        return CheckLimits(file, {{kDc1Volts, std::nullopt, 1440, forNanoseconds}}, 0, 10, Seconds("2.5"))
            .channels.front()
            .excursions.front()
            .counting;
    };
    EXPECT_TRUE(counts(Nanoseconds(75)));
    EXPECT_FALSE(counts(Nanoseconds(75) + 1));
    EXPECT_TRUE(counts(Nanoseconds(75) - 1));
}

// Records beyond the range are not looked at, neither to extend an excursion nor to time its end,
// so the same excursion can be shorter here than over the whole file.
TEST(Excursions, OfARangeEndWithIt) {
    const LogColumns file = test::ExcursionFile();
    // Records 5 to 7: the excursion of records 6 to 8 is cut at 7, its duration to 7's own run time.
    const LimitCheck check = CheckLimits(file, {{kDc1Volts, 1100, 1440, std::nullopt}}, 5, 8, TimeBase());
    // The check keeps the range it was made for, last being one past the final record, while
    // recordCount is that of the whole file.
    EXPECT_EQ(check.first, 5u);
    EXPECT_EQ(check.last, 8u);
    EXPECT_EQ(check.recordCount, 10u);
    // Record 8 is still outside the limit but not in the range, so the duration is only the step
    // from 6 to 7, 10 counts instead of 30.
    EXPECT_EQ(check.channels.front().excursions,
              (std::vector<Excursion>{E(kDc1Volts, kAbove, 1440, 6, 7, 10, 1500, 7)}));
    // A range that begins inside an excursion begins it there; an empty range has none.
    EXPECT_EQ(CheckLimits(file, {{kDc1Volts, 1100, 1440, std::nullopt}}, 7, 10, TimeBase()).channels.front().excursions,
              (std::vector<Excursion>{E(kDc1Volts, kAbove, 1440, 7, 8, 20, 1500, 7)}));
    // An empty range still gives one channel check for each limit, so front() is valid here.
    const LimitCheck empty = CheckLimits(file, {{kDc1Volts, 1100, 1440, std::nullopt}}, 4, 4, TimeBase());
    EXPECT_TRUE(empty.channels.front().excursions.empty());
    EXPECT_TRUE(empty.Pass());
}

// Next is the first excursion that begins after the record, previous the last one that begins
// before it. An excursion beginning exactly at the record is neither, so repeated steps move on:
// from 3 they lead to 6 and to 0.
TEST(Excursions, AreFoundNextAndPreviousFromARecord) {
    const LogColumns file = test::ExcursionFile();
    const LimitCheck check = CheckLimits(file, {{kDc1Volts, 1100, 1440, std::nullopt}}, 0, 10, TimeBase());
    const ChannelCheck& dc1 = check.channels.front();  // excursions begin at records 0, 3 and 6
    // Turns the found excursion into its first record and null into nullopt, so that both outcomes
    // compare with the table.
    const auto first = [](const Excursion* e) { return e ? std::optional<std::size_t>(e->first) : std::nullopt; };
    const struct {
        std::optional<std::size_t> from;
        std::optional<std::size_t> next;
        std::optional<std::size_t> previous;
    } cases[] = {
        {std::nullopt, 0, 6},  // without a cursor: from the file's start, from its end
        {0, 3, std::nullopt}, {1, 3, 0}, {3, 6, 0}, {4, 6, 3},
        {7, std::nullopt, 6},  // inside an excursion: back to its start
        {9, std::nullopt, 6},
    };
    for (const auto& c : cases) {
        // The 99 only labels the case without a cursor in a failure message; the file has ten
        // records, so it cannot be mistaken for one of them.
        EXPECT_EQ(first(NextExcursion(dc1, c.from)), c.next) << c.from.value_or(99);
        EXPECT_EQ(first(PreviousExcursion(dc1, c.from)), c.previous) << c.from.value_or(99);
    }
    // dc2 never goes below 9.00 V, so its list is empty and both directions must give null even
    // without a cursor.
    const LimitCheck none = CheckLimits(file, {{kDc2Volts, 900, std::nullopt, std::nullopt}}, 0, 10, TimeBase());
    EXPECT_EQ(NextExcursion(none.channels.front(), std::nullopt), nullptr);
    EXPECT_EQ(PreviousExcursion(none.channels.front(), std::nullopt), nullptr);
}

}  // namespace
}  // namespace kx470::measure
