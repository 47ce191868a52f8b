// SPDX-License-Identifier: GPL-3.0-or-later
// Clock time: ISO 8601 read strictly, each record's instant along the stretch where the run time
// rises, local time across a daylight-saving change, and --clock.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "measure/Clock.h"
#include "tests/measure/TypedColumns.h"
#include "tests/support/ScratchDir.h"

namespace kx470::measure {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Builds an expected instant from calendar fields, independently of the parser under test. It goes
// down to seconds; callers add fractions themselves, as in Utc(2026, 3, 28, 23h) + 500ms.
Instant Utc(int y, unsigned m, unsigned d, hours h, minutes min = 0min, seconds s = 0s) {
    return Instant(sys_days{year{y} / month{m} / day{d}} + h + min + s);
}

// The process's local zone set to one zone for a test, and set back after.
class LocalZone {
public:
    // The old value is copied into a string first, because the pointer from getenv may no longer
    // be valid once setenv has run. The tzset call makes the C library take up the new zone. TZ
    // belongs to the whole process, so no other thread may use local time meanwhile.
    explicit LocalZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~LocalZone() {
        // A TZ that was not set is removed again rather than set to an empty string, which the C
        // library treats differently.
        if (m_old) {
            ::setenv("TZ", m_old->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    // A copy would restore TZ a second time, possibly while another zone is still meant to hold.
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    // Empty when TZ was not set at all.
    std::optional<std::string> m_old;
};

// The offset is subtracted to reach UTC: 00:00 at +01:00 is 23:00 the day before, and 19:00 at
// -04:00 is 23:00 the same day. Seconds may be left out, and fractions go down to one nanosecond.
TEST(IsoInstant, IsReadWithItsOffset) {
    const struct {
        const char* text;
        Instant instant;
    } good[] = {
        {"2026-03-29T00:00:00+01:00", Utc(2026, 3, 28, 23h)},
        {"2026-03-28T23:00Z", Utc(2026, 3, 28, 23h)},
        {"2026-03-29T05:30:00+05:30", Utc(2026, 3, 29, 0h)},
        {"2026-03-28T19:00:00-04:00", Utc(2026, 3, 28, 23h)},
        {"2026-03-29T00:00:00.5+01:00", Utc(2026, 3, 28, 23h) + 500ms},
        {"2024-02-29T12:00:00.000000001Z", Utc(2024, 2, 29, 12h) + 1ns},
        {"1970-01-01T00:00:00Z", Instant()},
    };
    for (const auto& c : good) {
        const InstantParse parsed = ParseIsoInstant(c.text);
        // Stops the test on a failed parse, since the next check dereferences the value.
        ASSERT_TRUE(parsed.value) << c.text << ": " << parsed.error;
        EXPECT_EQ(*parsed.value, c.instant) << c.text;
    }
}

TEST(IsoInstant, IsRefusedWithTheReason) {
    // Each text breaks one rule, and the whole message is compared, because it tells the user what
    // to change. The years 1678 to 2261 are the full calendar years that a signed 64-bit count of
    // nanoseconds from 1970 can hold.
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"2026-03-29T00:00:00", "\"2026-03-29T00:00:00\" has no offset from UTC: add one such as +01:00, or Z for UTC"},
        {"2026-03-29", "\"2026-03-29\" has no time of day: write it as 2026-03-29T00:00:00+01:00"},
        {"2026-03-29 00:00:00+01:00",
         "\"2026-03-29 00:00:00+01:00\" is not a date and time: write it as 2026-03-29T00:00:00+01:00"},
        {"2026-3-29T00:00:00Z",
         "\"2026-3-29T00:00:00Z\" is not a date and time: write it as 2026-03-29T00:00:00+01:00"},
        {"yesterday", "\"yesterday\" is not a date and time: write it as 2026-03-29T00:00:00+01:00"},
        {"2026-02-29T00:00:00Z", "\"2026-02-29T00:00:00Z\": there is no such day as 2026-02-29"},
        {"2026-13-01T00:00:00Z", "\"2026-13-01T00:00:00Z\": there is no such day as 2026-13-01"},
        {"2026-03-29T24:00:00Z", "\"2026-03-29T24:00:00Z\": the hour must be 00 to 23"},
        {"2026-03-29T00:60:00Z", "\"2026-03-29T00:60:00Z\": the minute must be 00 to 59"},
        {"2026-03-29T00:00:60Z", "\"2026-03-29T00:00:60Z\": the second must be 00 to 59"},
        {"2026-03-29T00:00:00+0100",
         "\"2026-03-29T00:00:00+0100\": the offset from UTC must be Z or like +01:00 or -05:00"},
        {"2026-03-29T00:00:00+01:00 ",
         "\"2026-03-29T00:00:00+01:00 \": the offset from UTC must be Z or like +01:00 or -05:00"},
        {"2026-03-29T00:00:00+19:00", "\"2026-03-29T00:00:00+19:00\": the offset +19:00 is not one (at most 18:00)"},
        {"2026-03-29T00:00:00.Z",
         "\"2026-03-29T00:00:00.Z\" is not a date and time: write it as 2026-03-29T00:00:00+01:00"},
        {"2026-03-29T00:00:00.1234567891Z", "\"2026-03-29T00:00:00.1234567891Z\": at most nine decimals of a second"},
        {"1500-01-01T00:00:00Z", "\"1500-01-01T00:00:00Z\": the year must be 1678 to 2261"},
    };
    for (const auto& c : bad) {
        const InstantParse parsed = ParseIsoInstant(c.text);
        EXPECT_FALSE(parsed.value) << c.text;
        EXPECT_EQ(parsed.error, c.error);
    }
}

#if defined(_WIN32)
// The C library on Windows takes a zone from TZ only in the form "EST5EDT", and then always with
// the United States' dates of daylight-saving time; Windows' own zones are the system's setting.
TEST(RecordClock, ShowsTheDaylightSavingChangeAsAChangeOfOffset) {
    // Must outlive each FormatLocal and FormatIsoLocal call below, as these use the process's zone
    // at the time of the call.
    const LocalZone eastern("EST5EDT");
    // Records an hour apart from midnight of 8 March 2026, when clocks go from 02:00 to 03:00.
    const LogColumns columns = test::TypedColumns({0, 3600, 7200, 10800}, {});
    // Midnight at -05:00 is 05:00 UTC. Record 2 lies 7200 counts later, one second each by
    // default, at 07:00 UTC; daylight-saving time has begun by then, so it shows as 03:00 -04:00.
    const ClockAnchor anchor{0, *ParseIsoInstant("2026-03-08T00:00:00-05:00").value, ClockSource::Hand};
    const RecordClock clock(columns, anchor, TimeBase());
    const char* local[] = {"2026-03-08 00:00:00 -05:00", "2026-03-08 01:00:00 -05:00", "2026-03-08 03:00:00 -04:00",
                           "2026-03-08 04:00:00 -04:00"};
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(clock.At(i));
        EXPECT_EQ(FormatLocal(*clock.At(i)), local[i]);
    }
    EXPECT_EQ(FormatIsoLocal(*clock.At(2)), "2026-03-08T03:00:00-04:00");
    EXPECT_EQ(FormatIsoUtc(*clock.At(2)), "2026-03-08T07:00:00Z");
    // On 1 November the hour from 01:00 comes twice, told apart by the offset.
    EXPECT_EQ(FormatLocal(Utc(2026, 11, 1, 5h, 30min)), "2026-11-01 01:30:00 -04:00");
    // 06:30 UTC less five hours is 01:30, the same wall time as 05:30 UTC less four.
    EXPECT_EQ(FormatLocal(Utc(2026, 11, 1, 6h, 30min)), "2026-11-01 01:30:00 -05:00");
}
#else
TEST(RecordClock, ShowsTheDaylightSavingChangeAsAChangeOfOffset) {
    // Declared first so that the zone holds until the last format call of the test.
    const LocalZone berlin("Europe/Berlin");
    // Records an hour apart from midnight of 29 March 2026, when clocks go from 02:00 to 03:00.
    const LogColumns columns = test::TypedColumns({0, 3600, 7200, 10800}, {});
    // Midnight at +01:00 is 23:00 UTC on the 28th. Record 2, two hours on, is 01:00 UTC, the
    // moment of the change, and so reads 03:00 +02:00; an hour that the clocks skip never appears.
    const ClockAnchor anchor{0, *ParseIsoInstant("2026-03-29T00:00:00+01:00").value, ClockSource::Hand};
    const RecordClock clock(columns, anchor, TimeBase());
    const char* local[] = {"2026-03-29 00:00:00 +01:00", "2026-03-29 01:00:00 +01:00", "2026-03-29 03:00:00 +02:00",
                           "2026-03-29 04:00:00 +02:00"};
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(clock.At(i));
        EXPECT_EQ(FormatLocal(*clock.At(i)), local[i]);
        // Text() adds where the anchor came from, so a time typed in by hand can be told from one
        // taken from the file.
        EXPECT_EQ(clock.Text(i), std::string(local[i]) + " (set by hand)");
    }
    EXPECT_EQ(FormatIsoLocal(*clock.At(2)), "2026-03-29T03:00:00+02:00");
    EXPECT_EQ(FormatIsoUtc(*clock.At(2)), "2026-03-29T01:00:00Z");

    // In October the hour from 02:00 comes twice, told apart by the offset.
    EXPECT_EQ(FormatLocal(Utc(2026, 10, 25, 0h, 30min)), "2026-10-25 02:30:00 +02:00");
    EXPECT_EQ(FormatLocal(Utc(2026, 10, 25, 1h, 30min)), "2026-10-25 02:30:00 +01:00");
    // Trailing zeros of the fraction are dropped: 250 ms is written .25.
    EXPECT_EQ(FormatIsoLocal(Utc(2026, 10, 25, 1h, 30min) + 250ms), "2026-10-25T02:30:00.25+01:00");
    // People see milliseconds; scripts and files every nanosecond.
    const Instant late = Utc(2026, 10, 25, 1h, 59min, 59s) + 999'999'600ns;
    // Rounding to milliseconds carries all the way up: 02:59:59.9999996 becomes 03:00:00, and the
    // hour changes with it. The ISO forms below keep the digits and stay at 59 seconds.
    EXPECT_EQ(FormatLocal(late), "2026-10-25 03:00:00 +01:00");
    EXPECT_EQ(FormatIsoLocal(late), "2026-10-25T02:59:59.9999996+01:00");
    EXPECT_EQ(FormatIsoUtc(late), "2026-10-25T01:59:59.9999996Z");
}
#endif

TEST(RecordClock, HoldsAlongTheStretchWhereTheRunTimeRisesThroughTheAnchor) {
    // Makes the +00:00 in the expected texts hold on a machine in any zone.
    const LocalZone utc("UTC");
    // Reset after record 3, the count standing still at records 6 and 7.
    const LogColumns columns = test::TypedColumns({100, 110, 120, 5, 15, 25, 25, 35}, {});
    const Instant noon = Utc(2026, 6, 1, 12h);
    const ClockAnchor anchor{4, noon, ClockSource::FileModificationTime};
    // Each count now lasts 2.5 s, so a step of 10 counts is 25 s.
    const RecordClock clock(columns, anchor, *ParseTimeBase("2.5").value);
    // Seen from index 4, the stretch goes back to index 3, since the count falls from 120 to 5
    // just before it. It ends at index 5, because 25 followed by 25 is no rise.
    EXPECT_EQ(clock.firstKnown(), 3u);
    EXPECT_EQ(clock.lastKnown(), 5u);
    EXPECT_EQ(clock.At(3), noon - 25s);  // 10 counts of 2.5 s before
    EXPECT_EQ(clock.At(4), noon);
    EXPECT_EQ(clock.At(5), noon + 25s);
    // Index 6 has the same count as index 5 and still gets no time: only a strict rise extends the
    // stretch, and what follows a break stays unknown even where the count rises again.
    for (const std::size_t outside : {0u, 2u, 6u, 7u}) EXPECT_EQ(clock.At(outside), std::nullopt) << outside;
    EXPECT_EQ(clock.Text(5), "2026-06-01 12:00:25 +00:00 (the file's modification time)");
    // Indices start at 0 but the text numbers records from 1, so indices 3 to 5 read as records 4
    // to 6.
    EXPECT_EQ(clock.Text(6), "unknown (the clock holds for records 4 to 6)");

    // Go to a date and time: the record at or before it, within the stretch.
    EXPECT_EQ(clock.RecordAtOrBefore(noon - 26s), std::nullopt);
    // The two ends differ: a time before the first known record gives nothing, while one after the
    // last gives that last record. In between the earlier record wins, so 24 s past noon is still
    // index 4.
    EXPECT_EQ(clock.RecordAtOrBefore(noon - 25s), 3u);
    EXPECT_EQ(clock.RecordAtOrBefore(noon + 24s), 4u);
    EXPECT_EQ(clock.RecordAtOrBefore(noon + 1h), 5u);

    // Settings kept for a file that is shorter now: no record has a time.
    const RecordClock beyond(columns, ClockAnchor{8, noon, ClockSource::Hand}, TimeBase());
    // Index 8 is one past the eight records, so the stretch is empty and each lookup has to answer
    // without reading the columns at the anchor.
    EXPECT_EQ(beyond.At(7), std::nullopt);
    EXPECT_EQ(beyond.RecordAtOrBefore(noon), std::nullopt);
    EXPECT_EQ(beyond.Text(0), "unknown (the clock's record is not in the file)");
}

TEST(ClockOption, NamesARecordAndAnInstantOrTheModificationTime) {
    const ClockOptionParse first = ParseClockOption("1=2026-03-29T00:00:00+01:00");
    ASSERT_TRUE(first.value) << first.error;
    EXPECT_EQ(first.value->at, ClockOption::At::Number);
    // Kept as typed, counted from 1; ResolveClockOption() turns it into an index.
    EXPECT_EQ(first.value->number, 1u);
    EXPECT_EQ(first.value->time, Utc(2026, 3, 28, 23h));
    const ClockOptionParse last = ParseClockOption("last=mtime");
    ASSERT_TRUE(last.value) << last.error;
    EXPECT_EQ(last.value->at, ClockOption::At::Last);
    // No time means the file's modification time, which is read only when the option is resolved
    // against a file.
    EXPECT_EQ(last.value->time, std::nullopt);

    // The message quotes just the part at fault: the whole text when the equals sign is missing,
    // otherwise the record or the date.
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"2026-03-29T00:00:00+01:00",
         "\"2026-03-29T00:00:00+01:00\" is not RECORD=DATETIME (such as 1=2026-03-29T00:00:00+01:00 or last=mtime)"},
        {"0=mtime", "\"0\" is not a record: give its number (1 is the first), first or last"},
        {"x=mtime", "\"x\" is not a record: give its number (1 is the first), first or last"},
        {"1=2026-03-29T00:00:00",
         "\"2026-03-29T00:00:00\" has no offset from UTC: add one such as +01:00, or Z for UTC"},
    };
    for (const auto& c : bad) EXPECT_EQ(ParseClockOption(c.text).error, c.error) << c.text;

    test::ScratchDir dir("kx470-clock");
    const std::string file = (dir.path() / "run.csv").string();
    // The temporary stream is closed at the end of this statement. Left open, it could write later
    // and replace the modification time set below.
    std::ofstream(file) << "x";
    // A whole second, so the exact comparison below also holds on file systems that store coarse
    // times.
    const Instant set = Utc(2026, 3, 29, 6h, 15min);
    std::filesystem::last_write_time(
        file, std::filesystem::file_time_type::clock::from_sys(time_point_cast<system_clock::duration>(set)));
    // The last of 40 records has index 39.
    const AnchorResult mtime = ResolveClockOption(*last.value, 40, file);
    ASSERT_TRUE(mtime.anchor) << mtime.error;
    EXPECT_EQ(mtime.anchor->record, 39u);
    EXPECT_EQ(mtime.anchor->instant, set);
    EXPECT_EQ(mtime.anchor->source, ClockSource::FileModificationTime);

    // Record 1 becomes index 0, and the typed instant is used although the file has a modification
    // time.
    const AnchorResult byHand = ResolveClockOption(*first.value, 40, file);
    ASSERT_TRUE(byHand.anchor);
    EXPECT_EQ(byHand.anchor->record, 0u);
    EXPECT_EQ(byHand.anchor->source, ClockSource::Hand);

    // Parsing accepts 41, as it does not know how many records there are; the range is checked
    // here.
    EXPECT_EQ(ResolveClockOption(*ParseClockOption("41=mtime").value, 40, file).error,
              "record 41 is beyond the last record of " + file + " (40)");
    EXPECT_EQ(ResolveClockOption(*last.value, 0, file).error, file + " has no records to set the clock on");
    // With 5 records the record itself is fine, so the error comes from reading the time of a file
    // that does not exist.
    EXPECT_EQ(ResolveClockOption(*last.value, 5, file + ".gone").error,
              "cannot read the modification time of " + file + ".gone: No such file or directory");
}

}  // namespace
}  // namespace kx470::measure
