// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/Clock.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

#include "measure/CivilTime.h"
#include "measure/System.h"
#include "measure/Wide.h"

namespace kx470::measure {
namespace {

using std::chrono::nanoseconds;

// Gives records clock times from one anchored record, and turns text into instants and back. A
// clock option is first parsed without knowing the file, then resolved against its record count
// and path into an anchor; RecordClock finds the stretch of rising run times around that anchor
// and works out instants on demand. Parsing and resolving report failure as an empty value with a
// message for the user. Local text is made by shifting the UTC seconds by the offset in force at
// that instant and splitting the result as if it were UTC.
constexpr int kFirstYear = 1678;  // an instant is 64-bit nanoseconds from 1970: 1677 to 2262
constexpr int kLastYear = 2261;
constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text.substr(0, 40)) {
        // Where char is signed, the bytes of UTF-8 text are negative and would pass for control
        // characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        out += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    return out + (text.size() > 40 ? "...\"" : "\"");
}

// Holds for 0 to 99 only; callers split larger numbers and drop the sign first.
std::string TwoDigits(int value) { return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)}; }

// A strict reader of one ISO 8601 date and time, position by position.
class IsoReader {
public:
    explicit IsoReader(std::string_view text) : m_text(text) {}

    // Reads the whole form first and checks the ranges afterwards, so a malformed text is reported
    // as such before any complaint about its month or hour.
    InstantParse Read() {
        const std::string q = Quoted(m_text);
        const std::string form = " is not a date and time: write it as 2026-03-29T00:00:00+01:00";
        CivilTime t;
        if (!Number(4, t.year) || !Char('-') || !Number(2, t.month) || !Char('-') || !Number(2, t.day)) {
            return Fail(q + form);
        }
        if (AtEnd()) return Fail(q + " has no time of day: write it as 2026-03-29T00:00:00+01:00");
        if (!Char('T')) return Fail(q + form);
        if (!Number(2, t.hour) || !Char(':') || !Number(2, t.minute)) return Fail(q + form);
        std::int64_t nanos = 0;
        if (Char(':')) {
            if (!Number(2, t.second)) return Fail(q + form);
            if (Char('.')) {
                int digits = 0;
                while (!AtEnd() && IsDigit(Peek())) {
                    // Checked before the digit is added, so nanos stays at or below 999,999,999.
                    if (++digits > 9) return Fail(q + ": at most nine decimals of a second");
                    nanos = nanos * 10 + (Next() - '0');
                }
                if (digits == 0) return Fail(q + form);
                // Pads to nine digits: \".5\" leaves nanos = 5 after one digit, and eight more
                // factors of ten make it 500,000,000.
                for (; digits < 9; ++digits) nanos *= 10;
            }
        }
        if (AtEnd()) return Fail(q + " has no offset from UTC: add one such as +01:00, or Z for UTC");
        int offset = 0;
        if (!Char('Z')) {
            const char sign = AtEnd() ? '\0' : Next();
            int hours = 0;
            int minutes = 0;
            if ((sign != '+' && sign != '-') || !Number(2, hours) || !Char(':') || !Number(2, minutes) || !AtEnd()) {
                return Fail(q + ": the offset from UTC must be Z or like +01:00 or -05:00");
            }
            if (hours > 18 || minutes > 59 || (hours == 18 && minutes > 0)) {
                return Fail(q + ": the offset " + sign + TwoDigits(hours) + ":" + TwoDigits(minutes) +
                            " is not one (at most 18:00)");
            }
            offset = (hours * 3600 + minutes * 60) * (sign == '-' ? -1 : 1);
        }
        // Only text after a Z can still be left here; a numeric offset has already been required
        // to end the text.
        if (!AtEnd()) return Fail(q + form);
        if (t.year < kFirstYear || t.year > kLastYear) {
            return Fail(q + ": the year must be " + std::to_string(kFirstYear) + " to " + std::to_string(kLastYear));
        }
        // The month is tested before DaysInMonth is called, because that function indexes its
        // table with month - 1.
        if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month)) {
            return Fail(q + ": there is no such day as " + std::string(m_text.substr(0, 10)));
        }
        if (t.hour > 23) return Fail(q + ": the hour must be 00 to 23");
        if (t.minute > 59) return Fail(q + ": the minute must be 00 to 59");
        if (t.second > 59) return Fail(q + ": the second must be 00 to 59");
        // The offset is local time minus UTC, so it is subtracted: 2026-03-29T00:00:00+01:00
        // becomes 2026-03-28T23:00:00Z.
        const std::int64_t seconds = SecondsOfCivil(t) - offset;
        // The year limits leave over three months to either end of the 64-bit range, so an offset
        // of 18 hours cannot push the product past it.
        return {Instant(nanoseconds(seconds * kNanosPerSecond + nanos)), {}};
    }

private:
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    bool AtEnd() const { return m_at >= m_text.size(); }
    // Like Next, needs AtEnd to be false.
    char Peek() const { return m_text[m_at]; }
    char Next() { return m_text[m_at++]; }
    // Moves on only when the character matches, which lets Read try the optional parts one after
    // another.
    bool Char(char c) {
        if (AtEnd() || Peek() != c) return false;
        ++m_at;
        return true;
    }
    // Takes exactly the given number of digits. On failure the position may already have moved, so
    // the caller has to give up rather than try something else.
    bool Number(int digits, int& out) {
        out = 0;
        for (int i = 0; i < digits; ++i) {
            if (AtEnd() || !IsDigit(Peek())) return false;
            out = out * 10 + (Next() - '0');
        }
        return true;
    }
    static InstantParse Fail(std::string message) { return {std::nullopt, std::move(message)}; }

    std::string_view m_text;
    std::size_t m_at = 0;
};

struct Split {
    std::int64_t seconds;
    std::int64_t nanos;  // 0 to 999,999,999
};

Split SplitInstant(Instant instant) {
    const std::int64_t ns = instant.time_since_epoch().count();
    std::int64_t seconds = ns / kNanosPerSecond;
    std::int64_t nanos = ns % kNanosPerSecond;
    // Division rounds toward zero, so an instant before 1970 needs a borrow: -0.5 s comes out as 0
    // and -500,000,000, and becomes -1 and 500,000,000.
    if (nanos < 0) {
        nanos += kNanosPerSecond;
        --seconds;
    }
    return {seconds, nanos};
}

// "2026-03-29", dateTimeSeparator, "03:00:00" and ".5" where there are decimals.
std::string DateAndTime(std::int64_t seconds, std::int64_t nanos, char separator) {
    const CivilTime t = CivilOfSeconds(seconds);
    std::string year = std::to_string(t.year);
    while (year.size() < 4) year.insert(0, 1, '0');
    std::string text = year + "-" + TwoDigits(t.month) + "-" + TwoDigits(t.day) + separator + TwoDigits(t.hour) + ":" +
                       TwoDigits(t.minute) + ":" + TwoDigits(t.second);
    // The nanoseconds are less than a second, so their decimal text starts with a single 0;
    // dropping it leaves \".5\".
    if (nanos != 0) text += ExactDecimal(nanos, 9).substr(1);
    return text;
}

std::string OffsetText(int offset) {
    const int magnitude = offset < 0 ? -offset : offset;
    std::string text =
        std::string(offset < 0 ? "-" : "+") + TwoDigits(magnitude / 3600) + ":" + TwoDigits(magnitude / 60 % 60);
    // Seconds appear only when the offset is not a whole number of minutes.
    if (magnitude % 60 != 0) text += ":" + TwoDigits(magnitude % 60);  // old local mean times
    return text;
}

struct Local {
    // Already shifted by the offset: good for splitting into a local date and time, not for use as
    // UTC.
    Split at;
    int offset;
};

Local LocalOf(Instant instant) {
    const Split utc = SplitInstant(instant);
    // When no local offset can be found, the time is shown as UTC with +00:00.
    const int offset = LocalOffsetSeconds(utc.seconds).value_or(0);
    return {{utc.seconds + offset, utc.nanos}, offset};
}

}  // namespace

std::string_view ClockSourceText(ClockSource source) {
    switch (source) {
        case ClockSource::Hand: return "set by hand";
        case ClockSource::FileModificationTime: return "the file's modification time";
    }
    return "";
}

InstantParse ParseIsoInstant(std::string_view text) { return IsoReader(text).Read(); }

std::string FormatIsoUtc(Instant instant) {
    const Split s = SplitInstant(instant);
    return DateAndTime(s.seconds, s.nanos, 'T') + "Z";
}

std::string FormatIsoLocal(Instant instant) {
    const Local l = LocalOf(instant);
    return DateAndTime(l.at.seconds, l.at.nanos, 'T') + OffsetText(l.offset);
}

// Rounding comes before the split, so 23:59:59.9996 carries into the next day.
std::string FormatLocal(Instant instant) {
    // For people to the millisecond: a modification time's nanoseconds are noise to them.
    const Local l = LocalOf(std::chrono::round<std::chrono::milliseconds>(instant));
    return DateAndTime(l.at.seconds, l.at.nanos, ' ') + " " + OffsetText(l.offset);
}

std::optional<Instant> FileModificationTime(const std::string& path, std::string& error) {
    std::error_code ec;
    const std::filesystem::file_time_type written = std::filesystem::last_write_time(path, ec);
    if (ec) {
        error = ec.message();
        return std::nullopt;
    }
    // The file clock may count from another epoch, so its time is converted to system time before
    // it becomes an Instant.
    return std::chrono::time_point_cast<nanoseconds>(std::chrono::file_clock::to_sys(written));
}

ClockOptionParse ParseClockOption(std::string_view text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return {std::nullopt,
                Quoted(text) + " is not RECORD=DATETIME (such as 1=2026-03-29T00:00:00+01:00 or last=mtime)"};
    }
    const std::string_view record = text.substr(0, equals);
    const std::string_view time = text.substr(equals + 1);
    ClockOption option;
    if (record == "first") {
        option.at = ClockOption::At::First;
    } else if (record == "last") {
        option.at = ClockOption::At::Last;
    } else {
        std::size_t number = 0;
        // At most nine digits, so an accepted number stays within 999,999,999 and cannot overflow.
        bool digits = !record.empty() && record.size() <= 9;
        for (const char c : record) {
            digits = digits && c >= '0' && c <= '9';
            number = number * 10 + static_cast<std::size_t>(c - '0');
        }
        if (!digits || number == 0) {
            return {std::nullopt, Quoted(record) + " is not a record: give its number (1 is the first), first or last"};
        }
        option.number = number;
    }
    // For mtime the time stays empty; ResolveClockOption reads it later, when the path is known.
    if (time != "mtime") {
        InstantParse instant = ParseIsoInstant(time);
        if (!instant.value) return {std::nullopt, std::move(instant.error)};
        option.time = instant.value;
    }
    return {option, {}};
}

AnchorResult ResolveClockOption(const ClockOption& option, std::size_t recordCount, const std::string& path) {
    // Has to come first: with no records, recordCount - 1 below would wrap around to a huge index.
    if (recordCount == 0) return {std::nullopt, path + " has no records to set the clock on"};
    ClockAnchor anchor;
    switch (option.at) {
        case ClockOption::At::First: anchor.record = 0; break;
        case ClockOption::At::Last: anchor.record = recordCount - 1; break;
        case ClockOption::At::Number:
            if (option.number > recordCount) {
                return {std::nullopt, "record " + std::to_string(option.number) + " is beyond the last record of " +
                                          path + " (" + std::to_string(recordCount) + ")"};
            }
            // Users count records from 1, the anchor from 0.
            anchor.record = option.number - 1;
            break;
    }
    if (option.time) {
        anchor.instant = *option.time;
        anchor.source = ClockSource::Hand;
    } else {
        std::string error;
        const std::optional<Instant> mtime = FileModificationTime(path, error);
        if (!mtime) return {std::nullopt, "cannot read the modification time of " + path + ": " + error};
        anchor.instant = *mtime;
        anchor.source = ClockSource::FileModificationTime;
    }
    return {anchor, {}};
}

RecordClock::RecordClock(const LogColumns& columns, const ClockAnchor& anchor, TimeBase timeBase)
    : m_columns(&columns), m_anchor(anchor), m_timeBase(timeBase), m_first(anchor.record), m_last(anchor.record) {
    // Both ends start at the anchor and move outward while the run time strictly rises. With run
    // times 5, 6, 1, 2, 3, 3 and the anchor at index 3, the stretch is 2 to 4: the drop from 6 to
    // 1 ends it on one side, the repeated 3 on the other.
    const std::vector<std::int32_t>& t = columns.runtime;
    if (anchor.record >= t.size()) {  // settings kept for a file that has fewer records now
        // First above last marks an empty stretch; At then refuses every record, so the missing
        // anchor's run time is never read.
        m_first = 1;
        m_last = 0;
        return;
    }
    while (m_first > 0 && t[m_first - 1] < t[m_first]) --m_first;
    while (m_last + 1 < t.size() && t[m_last + 1] > t[m_last]) ++m_last;
}

std::optional<Instant> RecordClock::At(std::size_t record) const {
    if (record < m_first || record > m_last) return std::nullopt;
    const std::vector<std::int32_t>& t = m_columns->runtime;
    // The product can outgrow 64 bits: at ten seconds a step, a difference of 1,000,000,000 makes
    // 10^19 nanoseconds. Wide holds it until the range check below allows narrowing.
    const Wide offset = static_cast<Wide>(std::int64_t{t[record]} - t[m_anchor.record]) * m_timeBase.nanoseconds();
    const Wide at = offset + m_anchor.instant.time_since_epoch().count();
    if (at > std::numeric_limits<std::int64_t>::max() || at < std::numeric_limits<std::int64_t>::min()) {
        return std::nullopt;
    }
    return Instant(nanoseconds(static_cast<std::int64_t>(at)));
}

std::optional<std::size_t> RecordClock::RecordAtOrBefore(Instant instant) const {
    // Instants rise through the stretch; those beyond what an instant holds lie at its ends.
    if (m_first > m_last) return std::nullopt;
    std::size_t lo = m_first;
    std::size_t hi = m_last + 1;  // the first record after instant lies in [lo, hi]
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const std::optional<Instant> at = At(mid);
        // Inside the stretch At gives none only when the instant does not fit. Such a record lies
        // beyond every instant if it follows the anchor, and before every instant if it precedes
        // it, so the search order still holds.
        const bool after = at ? *at > instant : mid > m_anchor.record;
        if (after) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    // lo is now the first record after the instant. With records at 10:00, 10:01 and 10:02, asking
    // for 10:01:30 stops at the third and returns the second; stopping at the first means nothing
    // lies at or before it.
    if (lo == m_first) return std::nullopt;
    return lo - 1;
}

std::string RecordClock::Text(std::size_t record) const {
    const std::optional<Instant> at = At(record);
    // Tested before the message below, which for an empty stretch would name records 2 to 1.
    if (m_first > m_last) return "unknown (the clock's record is not in the file)";
    if (!at) {
        return "unknown (the clock holds for records " + std::to_string(m_first + 1) + " to " +
               std::to_string(m_last + 1) + ")";
    }
    return FormatLocal(*at) + " (" + std::string(ClockSourceText(m_anchor.source)) + ")";
}

}  // namespace kx470::measure
