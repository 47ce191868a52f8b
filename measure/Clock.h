// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Clock time for records of a logger that keeps none. An anchor says "record R was at this
// instant"; a record i is then at the anchor plus (its run time - R's run time) times the time
// base, as long as the run time rises record by record from i to R or from R to i. Outside
// that stretch (the logger was reset, or its count went backwards or stood still) its time is
// unknown. Instants are shown in the local time zone with the offset in force at each one, so a
// daylight-saving change shows as a change of offset.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "logfile/LogColumns.h"
#include "measure/TimeBase.h"

namespace kx470::measure {

using Instant = std::chrono::sys_time<std::chrono::nanoseconds>;

enum class ClockSource { Hand, FileModificationTime };
// "set by hand", "the file's modification time": shown with every clock time.
std::string_view ClockSourceText(ClockSource source);

struct ClockAnchor {
    std::size_t record = 0;  // index into the file's records
    Instant instant;
    ClockSource source = ClockSource::Hand;
    bool operator==(const ClockAnchor&) const = default;
};

// ISO 8601 date and time with its offset from UTC, strictly: YYYY-MM-DDTHH:MM[:SS[.fraction]]
// then Z or +HH:MM / -HH:MM ("2026-03-29T00:00:00+01:00", "2026-03-28T23:00Z"). Years 1678 to
// 2261 (what an instant holds), at most nine decimals of a second. On error a message that
// quotes the text and says which part is wrong.
struct InstantParse {
    std::optional<Instant> value;
    std::string error;
};
InstantParse ParseIsoInstant(std::string_view text);

// ISO 8601 with the offset: in UTC ("2026-03-28T23:00:00Z", for files whose bytes must not
// depend on the zone they were written in), or in the local zone ("2026-03-29T03:00:00+02:00",
// for JSON a script reads). Decimals of a second only where there are some ("...:00.5Z").
std::string FormatIsoUtc(Instant instant);
std::string FormatIsoLocal(Instant instant);
// For people: local date, time and offset, "2026-03-29 03:00:00 +02:00", rounded to the
// millisecond ("... 03:00:02.5 +02:00").
std::string FormatLocal(Instant instant);

// The file's modification time. On failure none, with the system's reason in error.
std::optional<Instant> FileModificationTime(const std::string& path, std::string& error);

// --clock RECORD=DATETIME: RECORD a record number as the readout counts them (1 is the first),
// "first" or "last"; DATETIME ISO 8601 with an offset, or "mtime" for the file's modification
// time ("1=2026-03-29T00:00:00+01:00", "last=mtime").
struct ClockOption {
    enum class At { Number, First, Last };
    At at = At::Number;
    std::size_t number = 1;       // with At::Number, from 1
    std::optional<Instant> time;  // none: the file's modification time
};
struct ClockOptionParse {
    std::optional<ClockOption> value;
    std::string error;
};
ClockOptionParse ParseClockOption(std::string_view text);

// The anchor an option gives for a file of recordCount records at path (whose modification
// time "mtime" reads). On error a message: a record beyond the file, a file without records,
// a modification time that cannot be read.
struct AnchorResult {
    std::optional<ClockAnchor> anchor;
    std::string error;
};
AnchorResult ResolveClockOption(const ClockOption& option, std::size_t recordCount, const std::string& path);

// The clock of one file's records: the stretch around the anchor where the run time rises, and
// each record's instant there. The columns must outlive it, unchanged.
class RecordClock {
public:
    // An anchor on a record the columns do not have gives a clock that knows no record.
    RecordClock(const LogColumns& columns, const ClockAnchor& anchor, TimeBase timeBase);

    // The instant of a record, none outside the stretch (or beyond what an instant holds).
    std::optional<Instant> At(std::size_t record) const;
    // The stretch's first and last records (both included; first > last when there is none).
    std::size_t firstKnown() const { return m_first; }
    std::size_t lastKnown() const { return m_last; }
    const ClockAnchor& anchor() const { return m_anchor; }
    TimeBase timeBase() const { return m_timeBase; }

    // The last record of the stretch at or before an instant, for going to a date and time;
    // none before the stretch's first record.
    std::optional<std::size_t> RecordAtOrBefore(Instant instant) const;

    // A record's time for people, with the clock's source: "2026-03-29 03:00:00 +02:00 (set by
    // hand)", or "unknown (the run time does not rise from record 12 to this one)" outside.
    std::string Text(std::size_t record) const;

private:
    const LogColumns* m_columns;
    ClockAnchor m_anchor;
    TimeBase m_timeBase;
    std::size_t m_first = 0;
    std::size_t m_last = 0;
};

}  // namespace kx470::measure
