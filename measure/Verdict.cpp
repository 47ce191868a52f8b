// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/Verdict.h"

#include "measure/Channels.h"
#include "measure/Wide.h"

namespace kx470::measure {
namespace {

// Turns a finished limit check into JSON, a report of several lines and short event phrases,
// without changing the check. CheckJson builds on AddLimitsJson, which takes one object per limit
// from ChannelJson, which in turn appends its excursions; CheckText walks the same channels and
// excursions itself. All of them convert run-time counts with the check's own time base. Stored
// record indexes start at 0: an excursion's last is inside it and is printed plus one, while the
// check's last is one past its range and is printed as it stands.
std::string_view SideWord(LimitSide side) { return side == LimitSide::Below ? "below" : "above"; }

std::string Unit(std::size_t channel) { return std::string(UnitSymbol(ChannelOf(channel).quantity)); }

std::string LimitWithUnit(std::size_t channel, std::int64_t steps) {
    return FormatLimit(channel, steps) + " " + Unit(channel);
}

std::string OptionalNumber(std::size_t channel, const std::optional<std::int64_t>& steps) {
    return steps ? JsonNumber(channel, *steps) : "null";
}

// "520 s (0:08:40)"
std::string Span(std::int64_t counts, TimeBase timeBase) {
    return SpanSecondsText(counts, timeBase) + " s (" + SpanClockText(counts, timeBase) + ")";
}

// Only exactly 1 takes the singular, so 0 reads as the plural.
std::string Plural(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// "record 12", "records 12 to 15"
std::string Records(std::size_t first, std::size_t last) {
    if (first == last) return "record " + std::to_string(first + 1);
    return "records " + std::to_string(first + 1) + " to " + std::to_string(last + 1);
}

// An excursion's object appended to out, as JsonObject writes one. A check may list thousands:
// written in place, its keys needing no escapes, rather than an object and its copies each.
void AppendExcursionJson(std::string& out, const Excursion& e, TimeBase timeBase) {
    out += "{\"first\": ";
    out += std::to_string(e.first + 1);
    out += ", \"last\": ";
    out += std::to_string(e.last + 1);
    out += ", \"duration_s\": ";
    out += SpanSecondsText(e.durationCounts, timeBase);
    out += ", \"worst\": ";
    out += JsonNumber(e.channel, e.worst);
    out += e.side == LimitSide::Below ? ", \"side\": \"below\"" : ", \"side\": \"above\"";
    out += ", \"worst_record\": ";
    out += std::to_string(e.worstAt + 1);
    out += e.counting ? ", \"counts\": true}" : ", \"counts\": false}";
}

std::string ChannelJson(const ChannelCheck& c, TimeBase timeBase) {
    const std::size_t channel = c.limit.channel;
    std::string excursions = "[";
    // Room for about 128 characters per excursion plus the brackets, so a long list seldom has to
    // grow; a longer entry still fits, since this is only a reservation.
    excursions.reserve(c.excursions.size() * 128 + 2);
    for (const Excursion& e : c.excursions) {
        // Anything beyond the opening bracket means an entry is already there, so the separator
        // goes between entries and never before the first.
        if (excursions.size() > 1) excursions += ", ";
        AppendExcursionJson(excursions, e, timeBase);
    }
    excursions += ']';
    JsonObject object;
    object.String("channel", ChannelOf(channel).name)
        .String("unit", UnitSymbol(ChannelOf(channel).quantity))
        .Raw("min", OptionalNumber(channel, c.limit.min))
        .Raw("max", OptionalNumber(channel, c.limit.max))
        .Raw("for_s", c.limit.forNanoseconds ? ForSecondsText(*c.limit.forNanoseconds) : "null")
        .String("verdict", VerdictWord(c.Pass()))
        .Raw("time_outside_s", SpanSecondsText(c.outsideCounts, timeBase))
        .Raw("excursions", excursions);
    return object.Text();
}

}  // namespace

std::string_view VerdictWord(bool pass) { return pass ? "pass" : "fail"; }

void AddLimitsJson(JsonObject& object, const LimitCheck& check) {
    JsonArray limits;
    for (const ChannelCheck& c : check.channels) limits.Raw(ChannelJson(c, check.timeBase));
    object.String("verdict", VerdictWord(check.Pass())).Raw("limits", limits.Text());
}

std::string CheckJson(const LimitCheck& check) {
    // An empty range has first equal to last; "first" and "last" then become null and "records" is
    // 0.
    const bool any = check.first < check.last;
    JsonObject object;
    AddLimitsJson(object, check);
    object.NumberOrNull("first", any ? std::optional<long long>(static_cast<long long>(check.first) + 1) : std::nullopt)
        .NumberOrNull("last", any ? std::optional<long long>(static_cast<long long>(check.last)) : std::nullopt)
        .Number("records", static_cast<long long>(check.last - check.first))
        .Raw("time_base_s", check.timeBase.SecondsText());
    return object.Text() + "\n";
}

std::string CheckText(const LimitCheck& check) {
    std::string out = check.first < check.last
                          ? "Records " + std::to_string(check.first + 1) + " to " + std::to_string(check.last) +
                                " of " + std::to_string(check.recordCount)
                          : std::string("No records");
    out += ", " + check.timeBase.Statement() + "\n";
    // Counts failed limits, not excursions: a limit whose excursions are all too short to count
    // still passes.
    std::size_t failed = 0;
    for (const ChannelCheck& c : check.channels) {
        const std::size_t channel = c.limit.channel;
        out += std::string(ChannelOf(channel).name) + " (" + LimitText(c.limit) + "): " + (c.Pass() ? "pass" : "FAIL");
        if (!c.excursions.empty()) {
            out += ", " + Plural(c.excursions.size(), "excursion", "excursions");
            const std::size_t shorter = c.excursions.size() - c.countingExcursions;
            // Some excursions can be left uncounted only where the limit has a minimum duration;
            // the dereference below relies on that.
            if (shorter > 0) {
                out +=
                    ", " + std::to_string(shorter) + " shorter than " + ForSecondsText(*c.limit.forNanoseconds) + " s";
            }
            out += "; " + Span(c.outsideCounts, check.timeBase) + " outside";
        }
        out += "\n";
        for (const Excursion& e : c.excursions) {
            out += "  " + Records(e.first, e.last) + ": " + std::string(SideWord(e.side)) + " " +
                   LimitWithUnit(channel, e.limit) + " for " + Span(e.durationCounts, check.timeBase) + ", " +
                   (e.side == LimitSide::Below ? "lowest " : "highest ") + FormatValueWithUnit(channel, e.worst) +
                   " at record " + std::to_string(e.worstAt + 1);
            if (!e.counting) out += "; shorter than " + ForSecondsText(*c.limit.forNanoseconds) + " s, not counted";
            out += "\n";
        }
        if (!c.Pass()) ++failed;
    }
    out += "Verdict: ";
    out += failed == 0 ? "pass" : "FAIL";
    if (!check.channels.empty()) {
        // The noun follows the total, not the failures: "1 of 3 limits failed", but "1 of 1 limit
        // failed".
        out += failed == 0 ? " (every limit holds)"
                           : " (" + std::to_string(failed) + " of " + Plural(check.channels.size(), "limit", "limits") +
                                 " failed)";
    } else {
        out += " (no limits set)";
    }
    return out + "\n";
}

std::string DurationWords(std::int64_t counts, TimeBase timeBase) {
    // The product needs 128 bits: at the largest time base, 10^15 ns a count, some 9,300 counts
    // already pass the 64-bit range. A negative span is taken as zero.
    const Wide nanos = static_cast<Wide>(counts < 0 ? 0 : counts) * timeBase.nanoseconds();
    const Wide perSecond = TimeBase::kNanosecondsPerSecond;
    const Wide seconds = nanos / perSecond;
    // Seconds are dropped from an hour up: 12,179 s gives 3 h and 202 % 60 = 22 min, the same "3 h
    // 22 min" as 12,120 s. Zero minutes are left out, so 7,230 s is "2 h".
    if (seconds >= 3600) {
        const std::string hours = ExactDecimal(seconds / 3600, 0) + " h";
        const Wide minutes = seconds / 60 % 60;
        return minutes == 0 ? hours : hours + " " + ExactDecimal(minutes, 0) + " min";
    }
    if (seconds >= 60) {
        const std::string minutes = ExactDecimal(seconds / 60, 0) + " min";
        const Wide rest = seconds % 60;
        return rest == 0 ? minutes : minutes + " " + ExactDecimal(rest, 0) + " s";
    }
    // Whole tenths by integer division, so the value is cut, not rounded: 59.99 s becomes 599
    // tenths, "59.9 s", and never reads as 60 s. ExactDecimal drops a trailing zero, so 2 s is "2
    // s".
    return ExactDecimal(nanos / (perSecond / 10), 1) + " s";
}

std::string LimitsEventText(const LimitCheck& check) {
    // One excursion is enough for the text; an empty result is what selects the pass wording here,
    // rather than check.Pass().
    const std::vector<const Excursion*> longest = LongestExcursions(check, 1);
    if (longest.empty()) return "limits: pass";
    const Excursion& e = *longest.front();
    std::string text = "limits: FAIL (" + std::string(ChannelOf(e.channel).name) + " " + std::string(SideWord(e.side)) +
                       " " + LimitWithUnit(e.channel, e.limit) + " for " +
                       DurationWords(e.durationCounts, check.timeBase);
    // Unsigned subtraction: it relies on at least one counting excursion whenever the list above
    // is not empty, or it would wrap to a huge number.
    const std::size_t others = check.CountingExcursions() - 1;
    if (others > 0) text += ", and " + std::to_string(others) + " more";
    return text + ")";
}

std::string LimitsOutcomeText(const LimitCheck& check) { return check.Pass() ? "limits pass" : "limits FAIL"; }

void AddLimitsEventJson(JsonObject& object, const LimitCheck& check) {
    object.String("verdict", VerdictWord(check.Pass()))
        .Number("excursions", static_cast<long long>(check.CountingExcursions()));
}

}  // namespace kx470::measure
