// SPDX-License-Identifier: GPL-3.0-or-later
// A check of limits as the programs say it: the JSON of --check and --stats, the text for
// people and the words of kx470-cli's written event.

#include <gtest/gtest.h>

#include <string>

#include "measure/Verdict.h"
#include "tests/measure/ExcursionFile.h"
#include "tests/support/JsonReader.h"

namespace kx470::measure {
namespace {

using test::kDc1Volts;
using test::kDc2Volts;
using test::Nanoseconds;

// Runs limits over small files with CheckLimits and compares, character by character, what the
// result looks like as JSON, as text for people and as the short wording of an event. CheckLimits
// takes the limits, a range of record indexes with an exclusive end, and a time base; the
// formatters then work from its result alone. Indexes count from 0, while the records in the
// output count from 1. An excursion shorter than its limit's for_s is still listed but doesn't
// fail the check.
TimeBase Seconds(const char* text) { return *ParseTimeBase(text).value; }

// dc1 with a for_s of 15 s: two short excursions that do not count and one that does; dc2
// below its min at the last record.
LimitCheck FailingCheck(TimeBase timeBase = TimeBase()) {
    // Both limits fail, for different reasons. On dc1 a for_s of 15 s sorts the excursions by
    // length, which depends on the time base passed in. On dc2 no for_s is given, so even an
    // excursion of 0 s counts.
    return CheckLimits(test::ExcursionFile(),
                       {{kDc1Volts, 1100, 1440, Nanoseconds(15)}, {kDc2Volts, 1000, std::nullopt, std::nullopt}}, 0, 10,
                       timeBase);
}

TEST(Verdict, JsonNamesEachLimitItsVerdictAndItsExcursionsFromRecordOne) {
    // An excursion lasts until the next record after it, which is why the single record 1 has 10 s
    // and record 10, the last one, has 0 s. time_outside_s adds up the excursions that don't count
    // as well: 10 + 10 + 30 = 50.
    const std::string json = CheckJson(FailingCheck());
    EXPECT_EQ(json,
              "{\"verdict\": \"fail\", \"limits\": ["
              "{\"channel\": \"dc1 volts\", \"unit\": \"V\", \"min\": 11.00, \"max\": 14.40, \"for_s\": 15, "
              "\"verdict\": \"fail\", \"time_outside_s\": 50, \"excursions\": ["
              "{\"first\": 1, \"last\": 1, \"duration_s\": 10, \"worst\": 10.90, \"side\": \"below\", "
              "\"worst_record\": 1, \"counts\": false}, "
              "{\"first\": 4, \"last\": 4, \"duration_s\": 10, \"worst\": 10.99, \"side\": \"below\", "
              "\"worst_record\": 4, \"counts\": false}, "
              "{\"first\": 7, \"last\": 9, \"duration_s\": 30, \"worst\": 15.00, \"side\": \"above\", "
              "\"worst_record\": 8, \"counts\": true}]}, "
              "{\"channel\": \"dc2 volts\", \"unit\": \"V\", \"min\": 10.00, \"max\": null, \"for_s\": null, "
              "\"verdict\": \"fail\", \"time_outside_s\": 0, \"excursions\": ["
              "{\"first\": 10, \"last\": 10, \"duration_s\": 0, \"worst\": 9.00, \"side\": \"below\", "
              "\"worst_record\": 10, \"counts\": true}]}], "
              "\"first\": 1, \"last\": 10, \"records\": 10, \"time_base_s\": 1}\n");
    const test::JsonValue value = test::ParseJson(json);  // one well-formed document
    EXPECT_EQ(value.Find("verdict")->string, "fail");

    // Durations with the time base, exact; power with its four decimals; a passing check.
    const LogColumns power =
        test::TypedColumns({0, 4, 8}, {{kInputs[2].volts, {1234, 1234, 1200}}, {kInputs[2].amps, {567, 567, 500}}});
    // The limit is one step under the power of the first two records, 1234 * 567 = 699678, so a
    // single step is enough to be outside. The third record, at 60 W, is inside and ends the
    // excursion at count 8, which is 0.8 s at 0.1 s a count and over the for_s of 0.5 s. Records 1
    // and 2 tie for worst, and the earlier is named.
    EXPECT_EQ(CheckJson(CheckLimits(power, {{PowerChannel(2), std::nullopt, 699677, Nanoseconds(1) / 2}}, 0, 3,
                                    Seconds("0.1"))),
              "{\"verdict\": \"fail\", \"limits\": [{\"channel\": \"dc1 power\", \"unit\": \"W\", \"min\": null, "
              "\"max\": 69.9677, \"for_s\": 0.5, \"verdict\": \"fail\", \"time_outside_s\": 0.8, \"excursions\": ["
              "{\"first\": 1, \"last\": 2, \"duration_s\": 0.8, \"worst\": 69.9678, \"side\": \"above\", "
              "\"worst_record\": 1, \"counts\": true}]}], \"first\": 1, \"last\": 3, \"records\": 3, "
              "\"time_base_s\": 0.1}\n");
    const LimitCheck pass =
        CheckLimits(test::ExcursionFile(), {{kDc2Volts, 900, std::nullopt, std::nullopt}}, 4, 4, TimeBase());
    // The range from 4 to 4 is empty: first and last become null, and the limit passes because no
    // record breaks it.
    EXPECT_EQ(CheckJson(pass),
              "{\"verdict\": \"pass\", \"limits\": [{\"channel\": \"dc2 volts\", \"unit\": \"V\", \"min\": 9.00, "
              "\"max\": null, \"for_s\": null, \"verdict\": \"pass\", \"time_outside_s\": 0, \"excursions\": []}], "
              "\"first\": null, \"last\": null, \"records\": 0, \"time_base_s\": 1}\n");

    // --stats --json takes the same two members into its own object.
    JsonObject stats;
    stats.Number("records", 10);
    AddLimitsJson(stats, pass);
    // rfind with position 0 matches at the start alone, so this tests for a prefix: the verdict
    // and limits must follow the member already in the object.
    EXPECT_EQ(
        stats.Text().rfind("{\"records\": 10, \"verdict\": \"pass\", \"limits\": [{\"channel\": \"dc2 volts\"", 0), 0u);
}

// The time base changes the seconds, not the records: the 30 counts of records 7 to 9 become 36 s,
// and the total outside is 12 + 12 + 36 = 60 s. The verdict line counts failed limits, not
// excursions.
TEST(Verdict, TextListsTheLimitsTheirExcursionsAndTheVerdict) {
    // At 1.2 s a count the single records last 12 s, under the for_s of 15 s.
    EXPECT_EQ(CheckText(FailingCheck(Seconds("1.2"))),
              "Records 1 to 10 of 10, 1 count = 1.2 s\n"
              "dc1 volts (min 11.00 V, max 14.40 V, for at least 15 s): FAIL, 3 excursions, 2 shorter than 15 s; "
              "60 s (0:01:00) outside\n"
              "  record 1: below 11.00 V for 12 s (0:00:12), lowest 10.90 V at record 1; shorter than 15 s, not "
              "counted\n"
              "  record 4: below 11.00 V for 12 s (0:00:12), lowest 10.99 V at record 4; shorter than 15 s, not "
              "counted\n"
              "  records 7 to 9: above 14.40 V for 36 s (0:00:36), highest 15.00 V at record 8\n"
              "dc2 volts (min 10.00 V): FAIL, 1 excursion; 0 s (0:00:00) outside\n"
              "  record 10: below 10.00 V for 0 s (0:00:00), lowest 9.00 V at record 10\n"
              "Verdict: FAIL (2 of 2 limits failed)\n");
    // Indexes 2 to 6 are shown as records 3 to 6, with the size of the file beside them. A limit
    // that holds gets one short line without excursions.
    EXPECT_EQ(CheckText(CheckLimits(test::ExcursionFile(),
                                    {{kDc1Volts, 1000, 1600, std::nullopt}, {kDc2Volts, 900, std::nullopt, 0}}, 2, 6,
                                    TimeBase())),
              "Records 3 to 6 of 10, 1 count = 1 s\n"
              "dc1 volts (min 10.00 V, max 16.00 V): pass\n"
              "dc2 volts (min 9.00 V, for at least 0 s): pass\n"
              "Verdict: pass (every limit holds)\n");
    // With no limits there is nothing to break, so the verdict is a pass, and the text says that
    // none were set.
    EXPECT_EQ(CheckText(CheckLimits(test::ExcursionFile(), {}, 0, 0, TimeBase())),
              "No records, 1 count = 1 s\nVerdict: pass (no limits set)\n");
}

// At most two units are shown, and the remainder is cut: 12179 s is 3 h 22 min 59 s and reads 3 h
// 22 min. Parts that are zero are left out, as in 1 h. Under a minute one decimal is kept, so
// 59.99 s gives 59.9 s and 0.001 s gives 0 s. The cut is made on the time and not on the counts:
// 4848 counts of 2.5 s are 12120 s.
TEST(Verdict, DurationsInWordsAreCutNeverRoundedUp) {
    const struct {
        std::int64_t counts;
        const char* timeBase;
        const char* words;
    } cases[] = {
        {12120, "1", "3 h 22 min"}, {12179, "1", "3 h 22 min"},
        {3600, "1", "1 h"},         {360000, "1", "100 h"},
        {245, "1", "4 min 5 s"},    {60, "1", "1 min"},
        {59, "1", "59 s"},          {25, "0.1", "2.5 s"},
        {5999, "0.01", "59.9 s"},   {0, "1", "0 s"},
        {1, "0.001", "0 s"},        {4848, "2.5", "3 h 22 min"},
    };
    for (const auto& c : cases) EXPECT_EQ(DurationWords(c.counts, Seconds(c.timeBase)), c.words) << c.counts;
}

TEST(Verdict, ForTheWrittenEventNamesTheLongestCountingExcursion) {
    // The bench's example: dc1 below 11.00 V for 12,120 s.
    const LogColumns longLow = test::TypedColumns({0, 12120, 12200}, {{kDc1Volts, {1000, 1200, 1200}}});
    // The first record is low and the next comes 12120 counts later, back above the limit, so the
    // excursion lasts 12120 s, or 3 h 22 min.
    const LimitCheck one = CheckLimits(longLow, {{kDc1Volts, 1100, std::nullopt, std::nullopt}}, 0, 3, TimeBase());
    EXPECT_EQ(LimitsEventText(one), "limits: FAIL (dc1 volts below 11.00 V for 3 h 22 min)");
    EXPECT_EQ(LimitsOutcomeText(one), "limits FAIL");

    const LimitCheck two = FailingCheck();
    // Of the two excursions that count, the 30 s on dc1 is longer than the 0 s on dc2 and is
    // named; the other goes into the "1 more". The two short ones on dc1 are left out of that
    // number and of the JSON count below.
    EXPECT_EQ(LimitsEventText(two), "limits: FAIL (dc1 volts above 14.40 V for 30 s, and 1 more)");
    JsonObject event;
    event.String("event", "written");
    AddLimitsEventJson(event, two);
    EXPECT_EQ(event.Text(), "{\"event\": \"written\", \"verdict\": \"fail\", \"excursions\": 2}");

    // Excursions shorter than for_s are not counted: a pass, and 0 excursions.
    const LimitCheck shortOnes =
        CheckLimits(test::ExcursionFile(), {{kDc1Volts, 1100, std::nullopt, Nanoseconds(11)}}, 0, 10, TimeBase());
    // Without a max the high records are inside, which leaves the two low excursions of 10 s, both
    // under 11 s. They stay in the result, so its size can't be used as the number that count.
    EXPECT_EQ(shortOnes.channels.front().excursions.size(), 2u);
    EXPECT_EQ(LimitsEventText(shortOnes), "limits: pass");
    EXPECT_EQ(LimitsOutcomeText(shortOnes), "limits pass");
    JsonObject passed;
    AddLimitsEventJson(passed, shortOnes);
    EXPECT_EQ(passed.Text(), "{\"verdict\": \"pass\", \"excursions\": 0}");
}

}  // namespace
}  // namespace kx470::measure
