// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/Limits.h"

#include <limits>

#include "measure/Channels.h"
#include "measure/Wide.h"

namespace kx470::measure {
namespace {

// Reads limits and durations from text into whole numbers, and words them again for people.
// ParseLimitValue and ParseForSeconds both go through ReadScaled, which works in integers and
// reports only the kind of problem; each caller then checks its own range and writes the message.
// Channel limits are counted in the channel's recorded steps, durations in nanoseconds.
// LimitProblem checks a limit as a whole, and FormatLimit supplies the numbers both for the
// refusals and for LimitText.
constexpr int kNanoDigits = 9;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A plain decimal ("-12.5", "14", ".5" is not one) as a whole number of 10^-decimals: digits
// beyond those must be zeros. The magnitude is held to 10^30 while reading so that any length
// of text reads without overflow.
struct ScaledDecimal {
    enum class Problem { None, NotANumber, TooManyDecimals, TooLarge } problem = Problem::None;
    Wide value = 0;
};

// With two decimals, "-12.5" reads as 12, then 125, is padded to 1250 and returned as -1250.
// "2.500" gives 250, its last zero being dropped, while "2.505" has too many decimals.
ScaledDecimal ReadScaled(std::string_view text, int decimals) {
    using Problem = ScaledDecimal::Problem;
    const Wide cap = PowerOfTen(30);
    ScaledDecimal out;
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++at;
    const std::size_t wholeStart = at;
    Wide magnitude = 0;
    bool tooLarge = false;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
        magnitude = magnitude * 10 + (text[at] - '0');
        if (magnitude > cap) {
            tooLarge = true;
            magnitude = cap;
        }
    }
    // At least one digit must come before the point, which refuses empty text, a lone minus, a
    // leading plus and ".5".
    if (at == wholeStart) return {Problem::NotANumber, 0};
    int taken = 0;
    if (at < text.size() && text[at] == '.') {
        const std::size_t fractionStart = ++at;
        for (; at < text.size() && IsDigit(text[at]); ++at) {
            if (taken < decimals) {
                magnitude = magnitude * 10 + (text[at] - '0');
                ++taken;
            } else if (text[at] != '0') {
                // Only noted here, as reading goes on: text such as "1.239x" is then reported as
                // not a number rather than as having too many decimals.
                out.problem = Problem::TooManyDecimals;
            }
        }
        // A point needs a digit after it, so "5." is refused.
        if (at == fractionStart) return {Problem::NotANumber, 0};
    }
    // Anything left over makes the text no number, including a trailing space, an exponent or a
    // second point.
    if (at != text.size()) return {Problem::NotANumber, 0};
    if (out.problem != Problem::None) return out;
    if (tooLarge) return {Problem::TooLarge, 0};
    for (; taken < decimals; ++taken) magnitude *= 10;
    out.value = negative ? -magnitude : magnitude;
    return out;
}

std::string Decimals(int decimals) {
    switch (decimals) {
        case 0: return "no decimals";
        case 1: return "one decimal";
        default: return std::to_string(decimals) + " decimals";
    }
}

}  // namespace

StepRange RecordableRange(std::size_t channel) {
    constexpr std::int64_t low = std::numeric_limits<std::int16_t>::min();
    constexpr std::int64_t high = std::numeric_limits<std::int16_t>::max();
    // Volts and amps are 16-bit, and the low end lies one step further from zero than the high
    // end. The largest product is therefore low * low = 1,073,741,824, and the smallest is low *
    // high = -1,073,709,056.
    if (IsPower(channel)) return {low * high, low * low};
    return {low, high};
}

LimitValueParse ParseLimitValue(std::size_t channel, std::string_view text) {
    using Problem = ScaledDecimal::Problem;
    const MeasureChannel& c = ChannelOf(channel);
    const ScaledDecimal read = ReadScaled(text, c.decimals);
    const std::string name(c.name);
    const std::string shown = std::string(text.substr(0, 40)) + (text.size() > 40 ? "..." : "");
    switch (read.problem) {
        case Problem::NotANumber: return {std::nullopt, "\"" + shown + "\" is not a number"};
        case Problem::TooManyDecimals:
            return {std::nullopt,
                    shown + " has more decimals than " + name + " is recorded with (" + Decimals(c.decimals) + ")"};
        // Not refused here, so that the message below can name the range the channel can record.
        case Problem::TooLarge:
        case Problem::None: break;
    }
    const StepRange range = RecordableRange(channel);
    // TooLarge has to be tested as well as the value, because it comes with a value of 0, which
    // would pass the range check.
    if (read.problem == Problem::TooLarge || read.value < range.lowest || read.value > range.highest) {
        return {std::nullopt, shown + " is beyond what " + name + " can record (" + FormatLimit(channel, range.lowest) +
                                  " to " + FormatLimit(channel, range.highest) + " " +
                                  std::string(UnitSymbol(c.quantity)) + ")"};
    }
    return {static_cast<std::int64_t>(read.value), {}};
}

DurationParse ParseForSeconds(std::string_view text) {
    using Problem = ScaledDecimal::Problem;
    const ScaledDecimal read = ReadScaled(text, kNanoDigits);
    const std::string shown = std::string(text.substr(0, 40)) + (text.size() > 40 ? "..." : "");
    switch (read.problem) {
        case Problem::NotANumber: return {std::nullopt, "\"" + shown + "\" is not a number of seconds"};
        case Problem::TooManyDecimals: return {std::nullopt, shown + ": a duration has at most nine decimals"};
        case Problem::TooLarge:
        case Problem::None: break;
    }
    // The sign is judged only for a number that was read in full. "-0.5" is -500,000,000 ns and
    // refused, while "-0" reads as 0 and is accepted.
    if (read.problem == Problem::None && read.value < 0) return {std::nullopt, shown + ": a duration is at least 0 s"};
    if (read.problem == Problem::TooLarge || read.value > Wide{kMaxForSeconds} * PowerOfTen(kNanoDigits)) {
        return {std::nullopt, shown + ": a duration is at most " + std::to_string(kMaxForSeconds) + " s"};
    }
    return {static_cast<std::int64_t>(read.value), {}};
}

// An empty result means the limit can be used. One bound is enough and equal bounds are allowed,
// but a duration alone is not a limit.
std::string LimitProblem(const ChannelLimit& limit) {
    if (!limit.min && !limit.max) return "gives neither min nor max";
    if (limit.min && limit.max && *limit.min > *limit.max) {
        return "min " + FormatLimit(limit.channel, *limit.min) + " is above max " +
               FormatLimit(limit.channel, *limit.max);
    }
    return {};
}

std::string FormatLimit(std::size_t channel, std::int64_t steps) {
    if (!IsPower(channel)) return FormatValue(channel, steps);
    // Two decimals at least, as power is shown; the third and fourth where the limit has them.
    std::string text = ExactDecimal(steps, 4);
    // The length counted from the point includes the point, so 3 means two decimals: "12.5" has 2
    // and gains a zero, "12.3456" has 5 and stays.
    const std::size_t point = text.find('.');
    // Must come before the padding, which needs a real position for the point.
    if (point == std::string::npos) return text + ".00";
    while (text.size() - point < 3) text += '0';
    return text;
}

std::string ForSecondsText(std::int64_t nanoseconds) { return ExactDecimal(nanoseconds, kNanoDigits); }

std::string LimitText(const ChannelLimit& limit) {
    const std::string unit(UnitSymbol(ChannelOf(limit.channel).quantity));
    std::string text;
    // The comma goes in front of every part but the first, so a missing min or max leaves no stray
    // separator.
    const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (limit.min) add("min " + FormatLimit(limit.channel, *limit.min) + " " + unit);
    if (limit.max) add("max " + FormatLimit(limit.channel, *limit.max) + " " + unit);
    if (limit.forNanoseconds) add("for at least " + ForSecondsText(*limit.forNanoseconds) + " s");
    return text;
}

}  // namespace kx470::measure
