// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one count of the logger's run time is, in seconds. The logger counts without saying
// in what; by default a count is a second. Kept exactly, in whole nanoseconds, so that a time
// base typed as "2.5" or "0.1" is that decimal and spans come out exact.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kx470::measure {

class TimeBase {
public:
    static constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
    static constexpr std::int64_t kMaxSeconds = 1'000'000;

    constexpr TimeBase() = default;  // 1 s
    // A time base of so many nanoseconds, 1 to kMaxSeconds seconds' worth.
    static std::optional<TimeBase> FromNanoseconds(std::int64_t nanoseconds);

    std::int64_t nanoseconds() const { return m_nanoseconds; }
    double seconds() const { return static_cast<double>(m_nanoseconds) / kNanosecondsPerSecond; }
    // The seconds as a decimal, every digit and no more: "1", "2.5", "0.001".
    std::string SecondsText() const;
    // How a span, a rate or an energy states it: "1 count = 1 s", "1 count = 2.5 s".
    std::string Statement() const;

    bool operator==(const TimeBase&) const = default;

private:
    explicit constexpr TimeBase(std::int64_t nanoseconds) : m_nanoseconds(nanoseconds) {}

    std::int64_t m_nanoseconds = kNanosecondsPerSecond;
};

// A time base typed by a user ("2", "2.5", "0.25", "+1" is not one): a plain positive decimal
// of at most nine decimals and at most kMaxSeconds. On error, a message that quotes the text
// and says what is wrong (the caller puts the option's or the key's name before it).
struct TimeBaseParse {
    std::optional<TimeBase> value;
    std::string error;
};
TimeBaseParse ParseTimeBase(std::string_view text);

// A span of run-time counts: in seconds, exact ("29995", "-2.5"); as h:mm:ss, hours not
// wrapped, decimals of a second where there are some ("8:19:55", "-0:00:02.5", "27:46:40");
// and the counts with both beside them, as a readout shows a span: "11998 (11998 s, 3:19:58)".
std::string SpanSecondsText(std::int64_t counts, TimeBase timeBase);
std::string SpanClockText(std::int64_t counts, TimeBase timeBase);
std::string SpanText(std::int64_t counts, TimeBase timeBase);
double SpanSeconds(std::int64_t counts, TimeBase timeBase);

// Where the time base in force comes from. The first that is given wins: the command line's
// --time-base, the profile's, the one set for the file (its settings), then the default.
enum class TimeBaseSource { Option, Profile, FileSettings, Default };
struct TimeBaseChoice {
    TimeBase timeBase;
    TimeBaseSource source = TimeBaseSource::Default;
};
TimeBaseChoice ChooseTimeBase(const std::optional<TimeBase>& option, const std::optional<TimeBase>& profile,
                              const std::optional<TimeBase>& fileSettings);
// "--time-base", "the profile", "the file's settings", "the default".
std::string_view TimeBaseSourceText(TimeBaseSource source);

}  // namespace kx470::measure
