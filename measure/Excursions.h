// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a file's records leave their limits, and the verdict on them.
//
// An excursion is a stretch of consecutive records of one channel outside one of its limits:
// below its min, or above its max (a record exactly at a limit is inside). A break in the run
// time (a step where it does not rise: the logger was reset, or its count stood still) ends an
// excursion, and the records after the break begin another. An excursion lasts from its first
// record's run time to that of the record after it, where the run time rises to that record;
// otherwise (the range ends outside, or a break follows) to its last record's own; times the
// time base. It counts against the verdict when it lasts at least the limit's for_s (every
// excursion counts without one). A limit passes when none of its excursions counts, and a file
// when every limit passes.
//
// One pass over the records for each limit, comparing the stored steps (hundredths,
// ten-thousandths for power) with the limit's, exactly.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "logfile/LogColumns.h"
#include "measure/Limits.h"
#include "measure/TimeBase.h"

namespace kx470::measure {

enum class LimitSide { Below, Above };

struct Excursion {
    std::size_t channel = 0;
    LimitSide side = LimitSide::Below;
    std::int64_t limit = 0;  // the limit it is outside of, in the channel's steps
    std::size_t first = 0;   // its first and last records (indices, both outside)
    std::size_t last = 0;
    std::int64_t durationCounts = 0;  // run-time counts: seconds with the check's time base
    std::int64_t worst = 0;           // the lowest value below a min, the highest above a max
    std::size_t worstAt = 0;          // the first record with that value
    bool counting = true;             // lasts at least the limit's for_s
    bool operator==(const Excursion&) const = default;
};

struct ChannelCheck {
    ChannelLimit limit;
    std::vector<Excursion> excursions;  // in record order
    std::int64_t outsideCounts = 0;     // the time outside: every excursion's duration, summed
    std::size_t countingExcursions = 0;

    bool Pass() const { return countingExcursions == 0; }
};

struct LimitCheck {
    std::size_t first = 0;  // records [first, last) were checked
    std::size_t last = 0;
    std::size_t recordCount = 0;  // of the file
    TimeBase timeBase;
    std::vector<ChannelCheck> channels;  // one for each limit, in the limits' order

    bool Pass() const;
    std::size_t CountingExcursions() const;
    // The check of a channel's limit; none for a channel without one.
    const ChannelCheck* Of(std::size_t channel) const;
};

// The limits checked over records [first, last) of columns, as if the range were the whole
// file (an excursion that runs past its end ends with it). Needs first <= last <=
// columns.size() and each limit sound (LimitProblem empty).
LimitCheck CheckLimits(const LogColumns& columns, const Limits& limits, std::size_t first, std::size_t last,
                       TimeBase timeBase);

// For finding a channel's excursions as the viewer finds drops: the first excursion that begins
// after record `after` (from the start without it), the last one that begins before record
// `before` (from the end without it); none when there is none.
const Excursion* NextExcursion(const ChannelCheck& check, std::optional<std::size_t> after);
const Excursion* PreviousExcursion(const ChannelCheck& check, std::optional<std::size_t> before);

// The counting excursions of all channels, the longest first (of equal ones the earlier, then
// the channel that comes first), at most `most` of them: for a report's worst excursions and a
// one-line summary.
std::vector<const Excursion*> LongestExcursions(const LimitCheck& check, std::size_t most);

}  // namespace kx470::measure
