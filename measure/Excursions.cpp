// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/Excursions.h"

#include <algorithm>
#include <limits>

#include "measure/Channels.h"
#include "measure/Wide.h"

namespace kx470::measure {
namespace {

// Finds the stretches of records outside each limit and answers questions about them. CheckLimits
// picks the column or columns of a limit's channel and hands Scan a function giving a record's
// value; Scan walks the range and appends finished excursions to that limit's ChannelCheck. The
// queries rely on what Scan leaves: NextExcursion and PreviousExcursion on the record order, Pass
// and CountingExcursions on the counts. Pointers they return lead into the check, which must
// outlive them unchanged.
enum class Where { Inside, Below, Above };

// One channel's excursions over [first, last), value(i) giving record i's value in its steps.
template <typename ValueOf>
void Scan(const std::int32_t* runtime, std::size_t first, std::size_t last, const ChannelLimit& limit,
          TimeBase timeBase, ValueOf value, ChannelCheck& out) {
    // A missing limit becomes the extreme of std::int64_t, which no value can lie beyond, so the
    // comparisons need no case for it.
    const std::int64_t low = limit.min.value_or(std::numeric_limits<std::int64_t>::min());
    const std::int64_t high = limit.max.value_or(std::numeric_limits<std::int64_t>::max());
    const auto where = [&](std::int64_t v) { return v < low ? Where::Below : v > high ? Where::Above : Where::Inside; };
    const auto close = [&](Excursion& e, std::size_t end) {
        e.last = end - 1;
        // end is the record after the excursion. With run times 10, 11, 12 and the first two
        // records outside, the duration is 12 - 10 = 2; if the range ended after 11, or the next
        // run time were 0, it would be 11 - 10 = 1. A lone record before a break lasts 0.
        const bool rises = end < last && runtime[end] > runtime[end - 1];
        e.durationCounts = std::int64_t{runtime[rises ? end : end - 1]} - runtime[e.first];
        // The cast comes before the multiplication, so the product is formed in Wide: 2^31 counts
        // of 10 s would be about 2.1e19 ns, more than std::int64_t holds.
        e.counting = !limit.forNanoseconds ||
                     static_cast<Wide>(e.durationCounts) * timeBase.nanoseconds() >= *limit.forNanoseconds;
        out.outsideCounts += e.durationCounts;
        if (e.counting) ++out.countingExcursions;
        out.excursions.push_back(e);
    };
    std::size_t i = first;
    while (i < last) {
        // Most records are inside: pass over them with the one test.
        while (i < last) {
            const std::int64_t v = value(i);
            if (v < low || v > high) break;
            ++i;
        }
        if (i == last) break;
        Excursion e;
        e.channel = limit.channel;
        e.first = i;
        e.worst = value(i);
        e.worstAt = i;
        const Where side = where(e.worst);
        e.side = side == Where::Below ? LimitSide::Below : LimitSide::Above;
        e.limit = side == Where::Below ? low : high;
        // The run time is tested before the value, so a break ends the excursion even if the next
        // record is outside too. i stays on the record that ended it and the outer loop tests that
        // one afresh: a jump from below min straight to above max begins a second excursion there.
        for (++i; i < last && runtime[i] > runtime[i - 1]; ++i) {
            const std::int64_t v = value(i);
            if (where(v) != side) break;
            if (side == Where::Below ? v < e.worst : v > e.worst) {
                e.worst = v;
                e.worstAt = i;
            }
        }
        close(e, i);
    }
}

}  // namespace

LimitCheck CheckLimits(const LogColumns& columns, const Limits& limits, std::size_t first, std::size_t last,
                       TimeBase timeBase) {
    LimitCheck check;
    check.first = first;
    check.last = last;
    check.recordCount = columns.size();
    check.timeBase = timeBase;
    const std::int32_t* runtime = columns.runtime.data();
    for (const ChannelLimit& limit : limits) {
        // The next emplace_back may move the elements, so c must be filled within this turn of the
        // loop.
        ChannelCheck& c = check.channels.emplace_back();
        c.limit = limit;
        if (IsPower(limit.channel)) {
            const InputInfo& in = kInputs[ChannelOf(limit.channel).input];
            const std::int16_t* volts = columns.channels[in.volts].data();
            const std::int16_t* amps = columns.channels[in.amps].data();
            // A product of two 16-bit values is at most 2^30 in size, so 32 bits hold it.
            // Hundredths multiply to ten-thousandths: 5.00 V and 2.00 A give 500 * 200 = 100000,
            // which is 10.0000 W.
            Scan(
                runtime, first, last, limit, timeBase,
                [&](std::size_t i) { return std::int64_t{std::int32_t{volts[i]} * amps[i]}; }, c);
        } else {
            const std::int16_t* values = columns.channels[limit.channel].data();
            Scan(
                runtime, first, last, limit, timeBase, [&](std::size_t i) { return std::int64_t{values[i]}; }, c);
        }
    }
    return check;
}

// True as well for a check without limits, as all_of is for an empty range.
bool LimitCheck::Pass() const {
    return std::all_of(channels.begin(), channels.end(), [](const ChannelCheck& c) { return c.Pass(); });
}

std::size_t LimitCheck::CountingExcursions() const {
    std::size_t n = 0;
    for (const ChannelCheck& c : channels) n += c.countingExcursions;
    return n;
}

const ChannelCheck* LimitCheck::Of(std::size_t channel) const {
    for (const ChannelCheck& c : channels) {
        if (c.limit.channel == channel) return &c;
    }
    return nullptr;
}

// A binary search over the first records, which Scan appends in rising order. With excursions
// beginning at 10 and 50, after = 9 gives the one at 10 and after = 10 the one at 50.
const Excursion* NextExcursion(const ChannelCheck& check, std::optional<std::size_t> after) {
    const auto& list = check.excursions;
    const auto it = after ? std::upper_bound(list.begin(), list.end(), *after,
                                             [](std::size_t record, const Excursion& e) { return record < e.first; })
                          : list.begin();
    return it == list.end() ? nullptr : &*it;
}

// With excursions beginning at 10 and 50, before = 50 gives the one at 10, and before = 10 gives
// null.
const Excursion* PreviousExcursion(const ChannelCheck& check, std::optional<std::size_t> before) {
    const auto& list = check.excursions;
    const auto it = before ? std::lower_bound(list.begin(), list.end(), *before,
                                              [](const Excursion& e, std::size_t record) { return e.first < record; })
                           : list.end();
    return it == list.begin() ? nullptr : &*std::prev(it);
}

std::vector<const Excursion*> LongestExcursions(const LimitCheck& check, std::size_t most) {
    std::vector<const Excursion*> all;
    for (const ChannelCheck& c : check.channels) {
        for (const Excursion& e : c.excursions) {
            if (e.counting) all.push_back(&e);
        }
    }
    const auto longer = [](const Excursion* a, const Excursion* b) {
        if (a->durationCounts != b->durationCounts) return a->durationCounts > b->durationCounts;
        if (a->first != b->first) return a->first < b->first;
        return a->channel < b->channel;
    };
    // partial_sort puts only the first kept pointers in order; the rest are in no set order and
    // are cut off.
    const std::size_t kept = std::min(most, all.size());
    std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(kept), all.end(), longer);
    all.resize(kept);
    return all;
}

}  // namespace kx470::measure
