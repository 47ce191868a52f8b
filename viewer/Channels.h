// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The viewer's view of a file's channels: the groups the logger has (AC 1, AC 2, DC 1 to DC 10,
// temperature, battery; each input's power with its volts and amps), the channels shown when a
// file is opened, values as text with their unit, a channel's minimum, maximum, mean and
// integral (charge, energy) over a range of records, and the cursors' lines with their spans
// and clock times. Channels are the 40 of measure/Channels.h.

#include <QIcon>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "logfile/LogColumns.h"
#include "measure/Channels.h"
#include "measure/Clock.h"
#include "measure/Integrals.h"
#include "measure/TimeBase.h"
#include "plot/DecimationCache.h"
#include "render/PlotLayout.h"
#include "render/Theme.h"

namespace kx470::viewer {

using measure::ChannelStats;

struct ChannelGroup {
    QString title;                      // "AC 1", "DC 10", "Temperature"
    std::vector<std::size_t> channels;  // indices among the 40 channels
    std::size_t input = measure::kNoInput;
};

// In the order the logger's front panel and manual list them: AC 1, AC 2, DC 1..DC 10,
// temperature, battery; an input's power after its volts and amps (and speed).
const std::vector<ChannelGroup>& ChannelGroups();
// A group's title with its input's name from a profile: "DC 3 (Pump 3 feed)".
QString GroupTitle(const ChannelGroup& group, const render::InputNames& names);

// The channels of a set in the groups' order (the channel list's, the values table's).
std::vector<std::size_t> InGroupOrder(const render::ChannelSet& channels);

// A channel's name as the file's header has it ("ac1 volts"), or as measure names a power
// channel ("dc3 power").
QString ChannelName(std::size_t channel);
// The same with the input's name from a profile beside it: "dc3 volts (Pump 3 feed)".
QString ChannelLabel(std::size_t channel, const render::InputNames& names);
// Its name inside its group ("Volts", "Amps", "Speed", "Power", "Apparent power";
// "Temperature", "Battery" alone).
QString ChannelShortName(std::size_t channel);
// A small square of the channel's colour (two bars for a channel drawn dashed where records
// lie apart), for the channel list and the table.
QIcon ChannelSwatch(std::size_t channel, render::Theme theme = render::Theme::Light);
// "V", "A", "rpm", "\u00b0C", "W", "VA".
QString UnitOf(std::size_t channel);

// Channels shown when a file is opened and nothing was chosen before: the AC and DC volts that
// change in the file; when none changes, all AC and DC volts.
render::ChannelSet DefaultChannels(const LogColumns& columns);

// A value in the channel's steps as the file means it, with its unit: "12.34 V", "-0.05 A",
// "25.00 \u00b0C", "1500 rpm", "1840.00 W" (measure's text: exact, power rounded to two
// decimals).
QString FormatValue(std::size_t channel, std::int64_t steps);
// A mean, one decimal more than the values have (three for power), from the exact sum.
QString FormatMeanWithUnit(std::size_t channel, const ChannelStats& stats);
// A difference with its unit and a sign ("+1.10 V", "-2.10 V", "0.00 V").
QString FormatDifference(std::size_t channel, std::int64_t steps);
// A channel's integral over a range with its unit ("12.346 Ah", "3.210 Wh", "0.500 VAh").
QString FormatIntegral(std::size_t channel, double value);

// The statistics of records [first, last) by a scan; count 0 for an empty range.
ChannelStats StatsOf(const LogColumns& columns, std::size_t channel, std::size_t first, std::size_t last);

// The same statistics for any range of a file's records at a cost independent of its length:
// minimum and maximum from the file's min/max pyramids, the mean from prefix sums, the
// integrals from running sums (measure::IntegralSums), each made for a channel the first time it
// is asked for and kept for the file.
class RangeStats {
public:
    // Both must outlive this, unchanged.
    RangeStats(const LogColumns& columns, const plot::DecimationCache& cache);

    // Over records [first, last); needs first < last <= the number of records.
    ChannelStats Of(std::size_t channel, std::size_t first, std::size_t last) const;
    // An amps or power channel's charge or energy over records [first, last); none for others.
    std::optional<double> IntegralOf(std::size_t channel, std::size_t first, std::size_t last,
                                     measure::TimeBase timeBase) const;
    // The run time's rise and breaks over records [first, last).
    const measure::RunTimeSums& RunTime() const { return m_runTime; }

private:
    const LogColumns* m_columns;
    const plot::DecimationCache* m_cache;
    measure::RunTimeSums m_runTime;
    // m_sums[c][i]: the sum of channel c over records [0, i); empty until asked for.
    mutable std::array<std::vector<std::int64_t>, measure::kAllChannelCount> m_sums;
    mutable std::array<std::unique_ptr<measure::IntegralSums>, measure::kAllChannelCount> m_integrals;
};

// What the window knows of a file beyond its records: the time base in force and where it
// came from, the clock where one is set, and the inputs' names from a profile.
struct FileFacts {
    measure::TimeBaseChoice timeBase;
    std::optional<measure::RecordClock> clock;  // of the file's columns
    render::InputNames names;
};

// The clock as the run-time axis shows it, none where the clock knows no record.
std::optional<render::ClockAxis> ClockAxisOf(const LogColumns& columns, const measure::RecordClock& clock);

// "1 count = 1 s (the default)", "1 count = 2.5 s (the profile)".
QString TimeBaseText(const measure::TimeBaseChoice& choice);

// A record's line of the readout: "A: record 9, run time 80", with a clock "...; 2026-03-29
// 03:00:00 +02:00 (set by hand)".
QString RecordLine(const QString& name, const LogColumns& columns, std::size_t record, const FileFacts& facts);

// The readout's lines for cursor A (and B): "A: record 9, run time 80", then with B
// "B: record 4, run time 30" and "A to B: 6 records, run time B \u2212 A: -50 (-50 s,
// -0:00:50); 1 count = 1 s" (and the breaks in the run time where there are some). Both must be
// records of the columns. A clock adds each cursor's time.
QStringList CursorLines(const LogColumns& columns, std::size_t a, std::optional<std::size_t> b, const FileFacts& facts);
// The span of records [first, last): "run time 29995 (29995 s, 8:19:55)" and ", 2 breaks in the
// run time" where there are some, as CursorLines says A to B's.
QString SpanOfRecords(const LogColumns& columns, std::size_t first, std::size_t last, measure::TimeBase timeBase);

// Where Go To leads: record numbers as the readout shows them (1 for the first record), or a
// run time, where it repeats the first record after `after` that has it (after the file's end,
// from its start again; from the start without `after`). None when the file has no such record.
enum class GoToBy { Record, RunTime, Clock };
std::optional<std::size_t> GoToTarget(const LogColumns& columns, GoToBy by, std::int64_t value,
                                      std::optional<std::size_t> after);

// What Find looks for in a channel: its lowest or highest record in view or in the file (the
// first of equal ones), or the next or previous record where it drops below or rises above a
// value (see plot::Crossing).
enum class FindWhat { LowestInView, HighestInView, LowestInFile, HighestInFile, DropBelow, RiseAbove };

// A value typed for a channel in its steps: "11", "11.5", "-0.05" for hundredths (at most two
// decimals), a whole number for rpm ("1500", "1500.0"), at most four decimals for power
// ("1840.25"). None for anything else.
std::optional<std::int64_t> ParseValue(std::size_t channel, const QString& text);
// A value in the channel's steps that may lie beyond what a record can hold, with its unit
// ("11.00 V").
QString FormatBound(std::size_t channel, std::int64_t steps);

// The records whose x lies inside the view's [x0, x1): [first, last), possibly empty.
std::pair<std::size_t, std::size_t> RecordsInView(const LogColumns& columns, const render::PlotView& view);

}  // namespace kx470::viewer
