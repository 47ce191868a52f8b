// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/TimeBase.h"

#include <algorithm>

#include "measure/Wide.h"

namespace kx470::measure {
namespace {

// Parses a time base from decimal text into whole nanoseconds, and writes spans of counts as
// seconds and as hours, minutes and seconds. Parsing and the span texts use integers throughout;
// only SpanSeconds goes through double. ParseTimeBase takes the digits apart itself and leaves the
// final range check to TimeBase::FromNanoseconds. ChooseTimeBase picks which of several time bases
// applies and says where it came from.
constexpr int kNanoDigits = 9;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Quoted(std::string_view text) {
    // Long or unprintable input is cut and escaped, so that a message stays one short line.
    std::string out = "\"";
    std::size_t shown = 0;
    for (const char c : text) {
        if (++shown > 40) {
            out += "...";
            break;
        }
        // Unsigned first: where char is signed, a byte of 0x80 or more would be negative and pass
        // for a control character.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            static const char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

std::optional<TimeBase> TimeBase::FromNanoseconds(std::int64_t nanoseconds) {
    if (nanoseconds < 1 || nanoseconds > kMaxSeconds * kNanosecondsPerSecond) return std::nullopt;
    return TimeBase(nanoseconds);
}

std::string TimeBase::SecondsText() const { return ExactDecimal(m_nanoseconds, kNanoDigits); }

std::string TimeBase::Statement() const { return "1 count = " + SecondsText() + " s"; }

TimeBaseParse ParseTimeBase(std::string_view text) {
    const std::string quoted = Quoted(text);
    if (text.empty()) return {std::nullopt, "no number of seconds given"};
    std::size_t at = 0;
    // The sign is accepted here so that "-2" is told it must be more than 0, not that it is no
    // number.
    const bool negative = text[0] == '-';
    if (negative) ++at;
    std::int64_t whole = 0;
    std::int64_t fraction = 0;
    int wholeDigits = 0;
    int decimals = 0;
    bool tooBig = false;
    for (; at < text.size() && IsDigit(text[at]); ++at, ++wholeDigits) {
        whole = whole * 10 + (text[at] - '0');
        // Held at one above the maximum, so that a number of any length cannot overflow. The loop
        // still runs on, so text after the digits is noticed.
        if (whole > TimeBase::kMaxSeconds) {
            tooBig = true;
            whole = TimeBase::kMaxSeconds + 1;
        }
    }
    bool point = false;
    if (at < text.size() && text[at] == '.') {
        point = true;
        for (++at; at < text.size() && IsDigit(text[at]); ++at) {
            // Zeros past the ninth decimal change nothing and are let through: "2.5000000000" is
            // 2.5 s.
            if (++decimals <= kNanoDigits) {
                fraction = fraction * 10 + (text[at] - '0');
            } else if (text[at] != '0') {
                return {std::nullopt, quoted + ": a time base has at most nine decimals"};
            }
        }
    }
    // A digit on either side of the point is enough: "2." and ".5" pass, "." and "-" do not.
    if (at != text.size() || (wholeDigits == 0 && decimals == 0) || (point && decimals == 0 && wholeDigits == 0)) {
        return {std::nullopt, quoted + " is not a number of seconds (such as 1, 2.5 or 0.1)"};
    }
    // Scales the decimals to nanoseconds: for "2.5" the 5 is multiplied by ten eight times to
    // 500000000, giving 2500000000 in all.
    for (int d = std::min(decimals, kNanoDigits); d < kNanoDigits; ++d) fraction *= 10;
    const std::int64_t nanoseconds = tooBig ? 0 : whole * TimeBase::kNanosecondsPerSecond + fraction;
    // A number that is too big also has nanoseconds 0, so tooBig must be ruled out before that 0
    // is taken for the value.
    if (negative || (!tooBig && nanoseconds == 0)) {
        return {std::nullopt, quoted + ": a time base must be more than 0 s"};
    }
    const std::optional<TimeBase> value = TimeBase::FromNanoseconds(nanoseconds);
    if (tooBig || !value) return {std::nullopt, quoted + ": a time base is at most 1000000 s"};
    return {value, {}};
}

std::string SpanSecondsText(std::int64_t counts, TimeBase timeBase) {
    // Widened before multiplying: with a time base of 1000000 s, 10000 counts are already 10^19
    // ns, more than 64 signed bits hold.
    return ExactDecimal(static_cast<Wide>(counts) * timeBase.nanoseconds(), kNanoDigits);
}

std::string SpanClockText(std::int64_t counts, TimeBase timeBase) {
    const Wide span = static_cast<Wide>(counts) * timeBase.nanoseconds();
    // Split without its sign, as remainders of a negative span would be negative. With 0.5 s per
    // count, -7325 counts are -3662.5 s and read "-1:01:02.5"; hours are neither padded nor
    // wrapped at 24.
    const Wide magnitude = span < 0 ? -span : span;
    const Wide perSecond = TimeBase::kNanosecondsPerSecond;
    const Wide seconds = magnitude / perSecond;
    const Wide hours = seconds / 3600;
    const int minutes = static_cast<int>(seconds / 60 % 60);
    const int secs = static_cast<int>(seconds % 60);
    std::string text = span < 0 ? "-" : "";
    text += ExactDecimal(hours, 0);
    text += ':';
    text += static_cast<char>('0' + minutes / 10);
    text += static_cast<char>('0' + minutes % 10);
    text += ':';
    text += static_cast<char>('0' + secs / 10);
    text += static_cast<char>('0' + secs % 10);
    const Wide nanos = magnitude % perSecond;
    if (nanos != 0) text += ExactDecimal(nanos, kNanoDigits).substr(1);  // ".5" of "0.5"
    return text;
}

std::string SpanText(std::int64_t counts, TimeBase timeBase) {
    return std::to_string(counts) + " (" + SpanSecondsText(counts, timeBase) + " s, " +
           SpanClockText(counts, timeBase) + ")";
}

double SpanSeconds(std::int64_t counts, TimeBase timeBase) {
    // Both factors are double before they are multiplied, so a long span is rounded rather than
    // overflowing.
    return static_cast<double>(counts) * static_cast<double>(timeBase.nanoseconds()) / TimeBase::kNanosecondsPerSecond;
}

TimeBaseChoice ChooseTimeBase(const std::optional<TimeBase>& option, const std::optional<TimeBase>& profile,
                              const std::optional<TimeBase>& fileSettings) {
    // The first one given wins, in this order; the source goes with it so that messages can name
    // it.
    if (option) return {*option, TimeBaseSource::Option};
    if (profile) return {*profile, TimeBaseSource::Profile};
    if (fileSettings) return {*fileSettings, TimeBaseSource::FileSettings};
    return {TimeBase(), TimeBaseSource::Default};
}

std::string_view TimeBaseSourceText(TimeBaseSource source) {
    switch (source) {
        case TimeBaseSource::Option: return "--time-base";
        case TimeBaseSource::Profile: return "the profile";
        case TimeBaseSource::FileSettings: return "the file's settings";
        case TimeBaseSource::Default: return "the default";
    }
    // Reached only by a value outside the four enumerators above.
    return "";
}

}  // namespace kx470::measure
