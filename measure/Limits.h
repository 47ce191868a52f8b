// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Limits a channel should stay within, as a profile gives them:
//
//   {"limits": {"dc1-volts": {"min": 11.0, "max": 14.4}, "dc2-volts": {"min": 1.0, "for_s": 10}}}
//
// per channel named as --channels names it ("dc1-volts", "ac1-rpm", "temperature", the power
// channels "dc3-power", "ac1-power" too), an object of:
//   min    the lowest value inside, in the channel's unit; a record below it is outside
//   max    the highest value inside; a record above it is outside (one exactly at a limit is in)
//   for_s  seconds (0 or more, at most nine decimals): a stretch outside shorter than this does
//          not count against the verdict; without it every stretch counts
// each optional (null is as good as absent), but min or max must be given, and min must not be
// above max. A value with more decimals than its channel is recorded with (two; four for
// power; none for rpm), or beyond what the channel can record, is refused, as is any other key.
// A limit is held in the channel's own steps (hundredths; ten-thousandths for power; whole
// rpm), so a record is compared with it exactly: the decimal written in the profile is the
// limit, never its nearest binary fraction.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx470::measure {

struct ChannelLimit {
    std::size_t channel = 0;                     // among all 40 (Channels.h)
    std::optional<std::int64_t> min;             // in the channel's steps; a value below it is outside
    std::optional<std::int64_t> max;             // a value above it is outside; one exactly at a limit is inside
    std::optional<std::int64_t> forNanoseconds;  // for_s: excursions shorter than this do not count
    bool operator==(const ChannelLimit&) const = default;
};

// A profile's limits, one per channel at most, in the channels' order.
using Limits = std::vector<ChannelLimit>;

// The range of values a channel can hold, in its steps: what its 16-bit columns (or their
// product, for power) can record.
struct StepRange {
    std::int64_t lowest;
    std::int64_t highest;
};
StepRange RecordableRange(std::size_t channel);

// A limit's value for a channel from its decimal text ("11", "14.4", "-0.05", "150.1234"): in
// the channel's steps, exactly. On error a message that says what is wrong with it (more
// decimals than the channel is recorded with, beyond what the channel can record, not a
// number); the caller puts the key's path before it.
struct LimitValueParse {
    std::optional<std::int64_t> steps;
    std::string error;
};
LimitValueParse ParseLimitValue(std::size_t channel, std::string_view text);

// for_s from its decimal text: a duration of at least 0 s and at most kMaxForSeconds, with at
// most nine decimals; in nanoseconds.
inline constexpr std::int64_t kMaxForSeconds = 1'000'000'000;
struct DurationParse {
    std::optional<std::int64_t> nanoseconds;
    std::string error;
};
DurationParse ParseForSeconds(std::string_view text);

// Whether a limit is sound: min not above max, and at least one of them. Empty when it is, else
// why not ("min 14.40 is above max 11.00").
std::string LimitProblem(const ChannelLimit& limit);

// A limit's value for people, without its unit: as FormatValue writes the channel's values,
// and power with the decimals beyond the second where it has them ("150.00", "150.1234").
std::string FormatLimit(std::size_t channel, std::int64_t steps);
// for_s as a decimal with every digit and no more ("10", "2.5").
std::string ForSecondsText(std::int64_t nanoseconds);

// How a limit reads in a list: "min 11.00 V, max 14.40 V, for at least 10 s".
std::string LimitText(const ChannelLimit& limit);

}  // namespace kx470::measure
