// SPDX-License-Identifier: GPL-3.0-or-later
// Files laid over a reference: each way of aligning typed out on small files, on both axes,
// and the messages where an alignment cannot be had.

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "plot/Align.h"

namespace kx470::plot {
namespace {

LogColumns FileOf(std::vector<std::int32_t> runtime) {
    LogColumns c;
    c.runtime = std::move(runtime);
    for (auto& ch : c.channels) ch.assign(c.runtime.size(), 0);
    return c;
}

const measure::Instant kT0 = measure::Instant(std::chrono::seconds(1'774'742'400));  // 2026-03-29 00:00 UTC

// The reference and two files whose run times start later and earlier.
struct Three {
    LogColumns ref = FileOf({100, 101, 102, 103, 104});
    LogColumns later = FileOf({102, 103, 104, 105, 106, 107});
    LogColumns earlier = FileOf({95, 97, 99, 101, 103});
    std::vector<AlignFile> Files() const {
        return {{&ref, nullptr, "ref.csv"}, {&later, nullptr, "later.csv"}, {&earlier, nullptr, "earlier.csv"}};
    }
};

TEST(Align, EachWayGivesTheOffsetsOfItsPairOfRecords) {
    const Three t;
    struct Case {
        const char* what;
        AlignOption option;
        std::vector<FileOffset> want;
    };
    const std::vector<Case> cases{
        // First records together: the record axis unshifted, the run time by the starts' gap.
        {"first", {AlignBy::FirstRecord, {}}, {{0, 0}, {0, -2}, {0, 5}}},
        // Last records together: 5 and 6 records end at 4 and 5; run times end at 104, 107, 103.
        {"last", {AlignBy::LastRecord, {}}, {{0, 0}, {-1, -3}, {0, 1}}},
        // Run times as counted: later's 102 meets ref's third record; ref's 100 lies between
        // earlier's 99 and 101, so earlier's fourth record is the first at or after it.
        {"runtime", {AlignBy::RunTime, {}}, {{0, 0}, {2, 0}, {-3, 0}}},
        // Ref's record 2 (run time 101) with later's 4 (105) and earlier's 1 (95).
        {"record:2,4,1", {AlignBy::Record, {2, 4, 1}}, {{0, 0}, {-2, -4}, {1, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Alignment a = AlignFiles(t.Files(), c.option);
        EXPECT_EQ(a.error, "");
        EXPECT_EQ(a.offsets, c.want);
    }
}

TEST(Align, ByClockPutsOneInstantAtOneRunTime) {
    const LogColumns ref = FileOf({100, 101, 102, 103, 104});
    const LogColumns other = FileOf({102, 103, 104, 105});
    // The reference counts 2 s a count from kT0 at its first record; the other, 1 s a count,
    // starts 4 s later: at the reference's third record (run time 102).
    const measure::RecordClock refClock(ref, {0, kT0, measure::ClockSource::Hand},
                                        *measure::TimeBase::FromNanoseconds(2'000'000'000));
    const measure::RecordClock otherClock(other, {0, kT0 + std::chrono::seconds(4), measure::ClockSource::Hand}, {});
    Alignment a = AlignFiles({{&ref, &refClock, "ref.csv"}, {&other, &otherClock, "other.csv"}}, {AlignBy::Clock, {}});
    EXPECT_EQ(a.error, "");
    EXPECT_EQ(a.offsets, (std::vector<FileOffset>{{0, 0}, {2, 0}}));

    // The other starts a second before the reference, 1 s a count both: the clocks first meet
    // at the reference's first record, the other's second (run time 103 at the reference's 100).
    const measure::RecordClock refSeconds(ref, {0, kT0, measure::ClockSource::Hand}, {});
    const measure::RecordClock before(other, {0, kT0 - std::chrono::seconds(1), measure::ClockSource::Hand}, {});
    a = AlignFiles({{&ref, &refSeconds, "ref.csv"}, {&other, &before, "other.csv"}}, {AlignBy::Clock, {}});
    EXPECT_EQ(a.error, "");
    EXPECT_EQ(a.offsets, (std::vector<FileOffset>{{0, 0}, {-1, -3}}));

    const measure::RecordClock dayLater(other, {0, kT0 + std::chrono::hours(24), measure::ClockSource::Hand}, {});
    a = AlignFiles({{&ref, &refClock, "ref.csv"}, {&other, &dayLater, "other.csv"}}, {AlignBy::Clock, {}});
    EXPECT_TRUE(a.offsets.empty());
    EXPECT_EQ(a.error, "the clocks of \"ref.csv\" and \"other.csv\" share no instant: align otherwise");

    a = AlignFiles({{&ref, &refClock, "ref.csv"}, {&other, nullptr, "other.csv"}}, {AlignBy::Clock, {}});
    EXPECT_EQ(a.error, "\"other.csv\" has no clock: set one for it in the viewer, or align otherwise");
}

TEST(Align, WhatCannotBeAlignedIsSaidAndAnEmptyFileStays) {
    const Three t;
    EXPECT_EQ(AlignFiles(t.Files(), {AlignBy::Record, {1, 2}}).error,
              "record: needs one record for each of the 3 files, not 2");
    EXPECT_EQ(AlignFiles(t.Files(), {AlignBy::Record, {1, 7, 1}}).error, "\"later.csv\" has 6 records, not record 7");
    const LogColumns apart = FileOf({500, 501});
    EXPECT_EQ(AlignFiles({{&t.ref, nullptr, "ref.csv"}, {&apart, nullptr, "apart.csv"}}, {AlignBy::RunTime, {}}).error,
              "the run times of \"ref.csv\" and \"apart.csv\" never meet: align otherwise");
    const LogColumns empty;
    for (const AlignBy by : {AlignBy::FirstRecord, AlignBy::LastRecord, AlignBy::RunTime}) {
        const Alignment a = AlignFiles({{&t.ref, nullptr, "ref.csv"}, {&empty, nullptr, "empty.csv"}}, {by, {}});
        EXPECT_EQ(a.offsets, (std::vector<FileOffset>{{0, 0}, {0, 0}}));
    }
}

TEST(Align, ACursorReadsTheAlignedRecordOfEachFile) {
    const LogColumns file = FileOf({102, 103, 104, 106, 108});
    // Aligned two records and two counts later: its record 0 at the reference's record 2, run time 104.
    const FileOffset offset{2, 2};
    struct Case {
        XAxis axis;
        double x;
        std::optional<std::size_t> want;
    };
    const std::vector<Case> cases{
        {XAxis::Record, 1, std::nullopt},
        {XAxis::Record, 2, 0},
        {XAxis::Record, 4, 2},
        {XAxis::Record, 6, 4},
        {XAxis::Record, 7, std::nullopt},
        {XAxis::RunTime, 103, std::nullopt},
        {XAxis::RunTime, 104, 0},
        {XAxis::RunTime, 107, 2},
        {XAxis::RunTime, 108.5, 3},
        {XAxis::RunTime, 110, 4},
        {XAxis::RunTime, 110.5, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(AlignedRecord(file, c.axis, offset, c.x), c.want);
    }
    EXPECT_EQ(AlignedRecord(LogColumns{}, XAxis::Record, {}, 0), std::nullopt);
}

TEST(Align, TheOptionIsReadStrictly) {
    EXPECT_EQ(ParseAlignOption("first").value, (AlignOption{AlignBy::FirstRecord, {}}));
    EXPECT_EQ(ParseAlignOption("last").value, (AlignOption{AlignBy::LastRecord, {}}));
    EXPECT_EQ(ParseAlignOption("runtime").value, (AlignOption{AlignBy::RunTime, {}}));
    EXPECT_EQ(ParseAlignOption("clock").value, (AlignOption{AlignBy::Clock, {}}));
    EXPECT_EQ(ParseAlignOption("record:12,3").value, (AlignOption{AlignBy::Record, {12, 3}}));
    for (const char* bad : {"record:", "record:0,2", "record:1,,2", "record:1,2,", "record:x", "First", "middle"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseAlignOption(bad).value);
        EXPECT_NE(ParseAlignOption(bad).error.find(bad), std::string::npos);
    }
}

}  // namespace
}  // namespace kx470::plot
