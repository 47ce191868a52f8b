// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The viewer's view of a file's channels: the groups the logger has (AC 1, AC 2, DC 1 to DC 10,
// temperature, battery), the channels shown when a file is opened, values as text with their
// unit, and a channel's minimum, maximum and mean over a range of records.

#include <QIcon>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "logfile/LogColumns.h"
#include "plot/DecimationCache.h"
#include "render/PlotLayout.h"
#include "render/Theme.h"

namespace kx470::viewer {

struct ChannelGroup {
    QString title;                      // "AC 1", "DC 10", "Temperature"
    std::vector<std::size_t> channels;  // indices into kChannels
};

// In the order the logger's front panel and manual list them: AC 1, AC 2, DC 1..DC 10,
// temperature, battery.
const std::vector<ChannelGroup>& ChannelGroups();

// The channels of a set in the groups' order (the channel list's, the values table's).
std::vector<std::size_t> InGroupOrder(const render::ChannelSet& channels);

// A channel's name as the file's header has it ("ac1 volts").
QString ChannelName(std::size_t channel);
// Its name inside its group ("Volts", "Amps", "Speed"; "Temperature", "Battery" alone).
QString ChannelShortName(std::size_t channel);
// A small square of the channel's colour (two bars for a channel drawn dashed where records
// lie apart), for the channel list and the table.
QIcon ChannelSwatch(std::size_t channel, render::Theme theme = render::Theme::Light);
// "V", "A", "rpm", "\u00b0C".
QString UnitSymbol(Unit unit);

// Channels shown when a file is opened and nothing was chosen before: the AC and DC volts that
// change in the file; when none changes, all AC and DC volts.
render::ChannelSet DefaultChannels(const LogColumns& columns);

// A stored value as the file means it, with its unit: hundredths with two decimals
// ("12.34 V", "-0.05 A", "25.00 \u00b0C"), rpm as an integer ("1500 rpm"). Exact: no floating
// point is involved.
QString FormatValue(std::size_t channel, std::int16_t stored);
// A mean of stored values, one decimal more than the values have.
QString FormatMean(std::size_t channel, double storedMean);
// The same numbers without the unit ("12.34", "1500", "12.345"), for a script to read.
QString FormatValueNumber(std::size_t channel, std::int16_t stored);
QString FormatMeanNumber(std::size_t channel, double storedMean);

struct ChannelStats {
    std::int16_t min = 0;
    std::int16_t max = 0;
    double mean = 0.0;  // of the stored values
};
// Over records [first, last); needs first < last <= values.size().
ChannelStats StatsOf(const std::vector<std::int16_t>& values, std::size_t first, std::size_t last);

// A difference of two stored values with its unit and a sign ("+1.10 V", "-2.10 V", "0.00 V").
QString FormatDifference(std::size_t channel, int storedDifference);

// The same statistics for any range of a file's records at a cost independent of its length:
// minimum and maximum from the file's min/max pyramids, the mean from prefix sums, made for a
// channel the first time it is asked for (8 bytes a record) and kept for the file.
class RangeStats {
public:
    // Both must outlive this, unchanged.
    RangeStats(const LogColumns& columns, const plot::DecimationCache& cache) : m_columns(&columns), m_cache(&cache) {}

    // Over records [first, last); needs first < last <= the number of records.
    ChannelStats Of(std::size_t channel, std::size_t first, std::size_t last) const;

private:
    const LogColumns* m_columns;
    const plot::DecimationCache* m_cache;
    // m_sums[c][i]: the sum of channel c over records [0, i); empty until asked for.
    mutable std::array<std::vector<std::int64_t>, kChannelCount> m_sums;
};

// The readout's lines for cursor A (and B): "A: record 9, run time 80", then with B
// "B: record 4, run time 30" and "A to B: 6 records, run time B \u2212 A: -50". Both must be
// records of the columns.
QStringList CursorLines(const LogColumns& columns, std::size_t a, std::optional<std::size_t> b);

// Where Go To leads: record numbers as the readout shows them (1 for the first record), or a
// run time, where it repeats the first record after `after` that has it (after the file's end,
// from its start again; from the start without `after`). None when the file has no such record.
enum class GoToBy { Record, RunTime };
std::optional<std::size_t> GoToTarget(const LogColumns& columns, GoToBy by, std::int64_t value,
                                      std::optional<std::size_t> after);

// What Find looks for in a channel: its lowest or highest record in view or in the file (the
// first of equal ones), or the next or previous record where it drops below or rises above a
// value (see plot::Crossing).
enum class FindWhat { LowestInView, HighestInView, LowestInFile, HighestInFile, DropBelow, RiseAbove };

// A value typed for a channel in its stored units: "11", "11.5", "-0.05" for hundredths
// (at most two decimals), a whole number for rpm ("1500", "1500.0"). None for anything else.
std::optional<int> ParseValue(std::size_t channel, const QString& text);
// A value in stored units that may lie beyond what a record can hold, with its unit ("11.00 V").
QString FormatBound(std::size_t channel, int stored);

// The records whose x lies inside the view's [x0, x1): [first, last), possibly empty.
std::pair<std::size_t, std::size_t> RecordsInView(const LogColumns& columns, const render::PlotView& view);

}  // namespace kx470::viewer
