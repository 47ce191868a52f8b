// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/Align.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <optional>

namespace kx470::plot {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The pair of records that coincide: one of the reference, one of the file.
struct RecordPair {
    std::size_t reference;
    std::size_t file;
};

FileOffset OffsetOf(const LogColumns& reference, const LogColumns& file, RecordPair pair) {
    return {static_cast<double>(pair.reference) - static_cast<double>(pair.file),
            static_cast<double>(reference.runtime[pair.reference]) - static_cast<double>(file.runtime[pair.file])};
}

// The first record whose run time is at least value; kNone when there is none. A run time that
// goes backwards is searched record by record.
std::size_t FirstRunTimeAtLeast(const LogColumns& columns, double value) {
    const auto it = std::find_if(columns.runtime.begin(), columns.runtime.end(),
                                 [&](std::int32_t t) { return static_cast<double>(t) >= value; });
    return it == columns.runtime.end() ? kNone : static_cast<std::size_t>(it - columns.runtime.begin());
}

// The record of a clock at an instant: the last one at or before it, where the instant lies
// within the clock's known stretch.
std::optional<std::size_t> RecordAt(const measure::RecordClock& clock, measure::Instant instant) {
    const std::optional<measure::Instant> last = clock.At(clock.lastKnown());
    if (!last || instant > *last) return std::nullopt;
    return clock.RecordAtOrBefore(instant);
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// The run-time offset that puts the file's clock anchor at its instant on the reference's run
// time; the records' offset from the pair of records where the clocks' stretches begin to
// overlap: the later stretch's first record, and the other's record at or before its instant.
std::optional<FileOffset> ClockOffset(const AlignFile& reference, const AlignFile& file) {
    const measure::RecordClock& r = *reference.clock;
    const measure::RecordClock& f = *file.clock;
    if (r.firstKnown() > r.lastKnown() || f.firstKnown() > f.lastKnown()) return std::nullopt;
    const std::optional<measure::Instant> rFirst = r.At(r.firstKnown());
    const std::optional<measure::Instant> fFirst = f.At(f.firstKnown());
    if (!rFirst || !fFirst) return std::nullopt;
    std::optional<RecordPair> pair;
    if (*fFirst >= *rFirst) {
        if (const auto at = RecordAt(r, *fFirst)) pair = RecordPair{*at, f.firstKnown()};
    } else if (const auto at = RecordAt(f, *rFirst)) {
        pair = RecordPair{r.firstKnown(), *at};
    }
    if (!pair) return std::nullopt;
    FileOffset offset = OffsetOf(*reference.columns, *file.columns, *pair);
    const double apart = std::chrono::duration<double>(f.anchor().instant - r.anchor().instant).count();
    offset.runTime = static_cast<double>(reference.columns->runtime[r.anchor().record]) +
                     apart / r.timeBase().seconds() - static_cast<double>(file.columns->runtime[f.anchor().record]);
    return offset;
}

}  // namespace

AlignOptionParse ParseAlignOption(std::string_view text) {
    AlignOptionParse r;
    AlignOption o;
    if (text == "first") {
        o.by = AlignBy::FirstRecord;
    } else if (text == "last") {
        o.by = AlignBy::LastRecord;
    } else if (text == "runtime") {
        o.by = AlignBy::RunTime;
    } else if (text == "clock") {
        o.by = AlignBy::Clock;
    } else if (text.starts_with("record:")) {
        o.by = AlignBy::Record;
        std::string_view list = text.substr(7);
        while (true) {
            const std::size_t comma = list.find(',');
            const std::string_view item = list.substr(0, comma);
            std::size_t number = 0;
            const char* end = item.data() + item.size();
            const auto [p, ec] = std::from_chars(item.data(), end, number);
            if (item.empty() || ec != std::errc() || p != end || number < 1) {
                r.error = "record numbers from 1, one per file, comma-separated: \"" + std::string(text) + "\"";
                return r;
            }
            o.records.push_back(number);
            if (comma == std::string_view::npos) break;
            list = list.substr(comma + 1);
        }
    } else {
        r.error = "first, last, runtime, clock or record:R1,R2,...: \"" + std::string(text) + "\"";
        return r;
    }
    r.value = o;
    return r;
}

Alignment AlignFiles(const std::vector<AlignFile>& files, const AlignOption& option) {
    Alignment a;
    if (files.empty()) return a;
    if (option.by == AlignBy::Record && option.records.size() != files.size()) {
        a.error = "record: needs one record for each of the " + std::to_string(files.size()) + " files, not " +
                  std::to_string(option.records.size());
        return a;
    }
    const AlignFile& reference = files.front();
    const LogColumns& ref = *reference.columns;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const AlignFile& file = files[i];
        const LogColumns& own = *file.columns;
        if (option.by == AlignBy::Clock && file.clock == nullptr) {
            a.error = Quoted(file.name) + " has no clock: set one for it in the viewer, or align otherwise";
            return {{}, a.error};
        }
        if (option.by == AlignBy::Record && option.records[i] > own.size()) {
            a.error = Quoted(file.name) + " has " + std::to_string(own.size()) + " records, not record " +
                      std::to_string(option.records[i]);
            return {{}, a.error};
        }
        if (i == 0) {
            a.offsets.push_back({});
            continue;
        }
        const bool empty = ref.size() == 0 || own.size() == 0;
        switch (option.by) {
            case AlignBy::FirstRecord: a.offsets.push_back(empty ? FileOffset{} : OffsetOf(ref, own, {0, 0})); break;
            case AlignBy::LastRecord:
                a.offsets.push_back(empty ? FileOffset{} : OffsetOf(ref, own, {ref.size() - 1, own.size() - 1}));
                break;
            case AlignBy::Record:
                a.offsets.push_back(OffsetOf(ref, own, {option.records[0] - 1, option.records[i] - 1}));
                break;
            case AlignBy::RunTime: {
                if (empty) {
                    a.offsets.push_back({});
                    break;
                }
                // The pair where the run times first meet: the file's first record at or after
                // the reference's first run time, or the other way round.
                RecordPair pair{0, FirstRunTimeAtLeast(own, ref.runtime.front())};
                if (own.runtime.front() > ref.runtime.front())
                    pair = {FirstRunTimeAtLeast(ref, own.runtime.front()), 0};
                if (pair.reference == kNone || pair.file == kNone) {
                    a.error = "the run times of " + Quoted(reference.name) + " and " + Quoted(file.name) +
                              " never meet: align otherwise";
                    return {{}, a.error};
                }
                FileOffset offset = OffsetOf(ref, own, pair);
                offset.runTime = 0.0;
                a.offsets.push_back(offset);
                break;
            }
            case AlignBy::Clock: {
                const std::optional<FileOffset> offset = ClockOffset(reference, file);
                if (!offset) {
                    a.error = "the clocks of " + Quoted(reference.name) + " and " + Quoted(file.name) +
                              " share no instant: align otherwise";
                    return {{}, a.error};
                }
                a.offsets.push_back(*offset);
                break;
            }
        }
    }
    return a;
}

std::optional<std::size_t> AlignedRecord(const LogColumns& file, XAxis axis, const FileOffset& offset, double x) {
    const std::size_t n = file.size();
    if (n == 0) return std::nullopt;
    const RecordX rx(file, axis);
    const double own = x - offset.On(axis);
    // Half a record's slack on the record axis, where positions are whole records apart.
    const double slack = axis == XAxis::Record ? 0.5 : 0.0;
    if (own < rx.At(0) - slack || own > rx.At(n - 1) + slack) return std::nullopt;
    const std::size_t after = rx.FirstAtOrAfter(own);
    if (after == 0) return 0;
    if (after == n) return n - 1;
    return own - rx.At(after - 1) <= rx.At(after) - own ? after - 1 : after;
}

}  // namespace kx470::plot
