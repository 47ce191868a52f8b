// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/LimitsInput.h"

#include <algorithm>
#include <string_view>

#include "measure/Channels.h"

namespace kx470::measure {
namespace {

// Turns a profile's parsed limits object into a list of ChannelLimit, one per channel key.
// ReadLimits resolves each key to a channel and hands its object to ReadLimit, which reads the
// bounds through ReadBound and the duration through ReadFor. Numbers are passed on as decimal text
// to ParseLimitValue and ParseForSeconds, which do the scaling. The first problem throws
// JsonMeaningError with its path, so no partial list is returned.
constexpr std::string_view kLimitKeys = "min, max, for_s";

// The value of min or max in the channel's steps; none for null.
std::optional<std::int64_t> ReadBound(const nlohmann::json& value, const std::string& path, std::size_t channel) {
    // Tested before the type, as null is not a number either; the bound then stays unset, as if
    // its key were absent.
    if (value.is_null()) return std::nullopt;
    const std::string unit(UnitSymbol(ChannelOf(channel).quantity));
    if (!value.is_number()) throw JsonMeaningError(path, "must be a number in " + unit + ", such as 11.5");
    const std::optional<std::string> decimal = DecimalText(value);
    // The value is known to be a number by now, so a missing text is reported as out of range, not
    // as a wrong type.
    if (!decimal)
        throw JsonMeaningError(path, "is beyond what " + std::string(ChannelOf(channel).name) + " can record");
    const LimitValueParse parsed = ParseLimitValue(channel, *decimal);
    if (!parsed.steps) throw JsonMeaningError(path, parsed.error);
    return parsed.steps;
}

std::optional<std::int64_t> ReadFor(const nlohmann::json& value, const std::string& path) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_number()) throw JsonMeaningError(path, "must be a number of seconds, such as 10 or 2.5");
    const std::optional<std::string> decimal = DecimalText(value);
    if (!decimal) throw JsonMeaningError(path, "a duration is at most " + std::to_string(kMaxForSeconds) + " s");
    const DurationParse parsed = ParseForSeconds(*decimal);
    if (!parsed.nanoseconds) throw JsonMeaningError(path, parsed.error);
    return parsed.nanoseconds;
}

ChannelLimit ReadLimit(const nlohmann::json& value, const std::string& path, std::size_t channel) {
    if (!value.is_object()) throw JsonMeaningError(path, "must be an object such as {\"min\": 11.0, \"max\": 14.4}");
    ChannelLimit limit;
    limit.channel = channel;
    for (const auto& [key, item] : value.items()) {
        const std::string at = KeyPath(path, key);
        if (key == "min") {
            limit.min = ReadBound(item, at, channel);
        } else if (key == "max") {
            limit.max = ReadBound(item, at, channel);
        } else if (key == "for_s") {
            limit.forNanoseconds = ReadFor(item, at);
        } else {
            throw JsonMeaningError(at, "not a key of a limit (" + std::string(kLimitKeys) + ")");
        }
    }
    // Checked after the loop, since min and max are compared with each other and both must have
    // been read. For dc1-volts, min 14.4 and max 11.0 each parse (1440 and 1100 steps) and fail
    // only here, under the channel's path.
    const std::string problem = LimitProblem(limit);
    if (!problem.empty()) throw JsonMeaningError(path, problem);
    return limit;
}

}  // namespace

Limits ReadLimits(const nlohmann::json& value, const std::string& path) {
    if (!value.is_object()) {
        throw JsonMeaningError(path,
                               "must be an object of limits by channel, such as {\"dc1-volts\": {\"min\": 11.0}}");
    }
    Limits limits;
    for (const auto& [key, item] : value.items()) {
        const std::string at = KeyPath(path, key);
        const std::optional<std::size_t> channel = ChannelByName(key);
        if (!channel) {
            throw JsonMeaningError(
                at, "not a channel (temperature, battery, ac1-volts ... dc10-amps, ac1-power ... dc10-power)");
        }
        // One spelling per channel: as a JSON object holds a key once, no channel can get two
        // entries.
        if (OptionName(*channel) != key) throw JsonMeaningError(at, "write it as " + OptionName(*channel));
        limits.push_back(ReadLimit(item, at, *channel));
    }
    // The object yields its keys in text order, where "dc10-volts" precedes "dc2-volts".
    std::sort(limits.begin(), limits.end(),
              [](const ChannelLimit& a, const ChannelLimit& b) { return a.channel < b.channel; });
    return limits;
}

}  // namespace kx470::measure
