// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the values table, the report and Copy Values show of each channel, and the words that
// head each of them: one set of headings wherever a number is shown, each saying which records
// it is of ("Min A..B", "Mean in view").

#include <QString>

namespace kx470::viewer {

// In the order the table shows them: the cursors' values, then the statistics of A..B, then
// those of the records in view. The integral is the charge of an amps channel (Ah) or the
// energy of a power channel (Wh, VAh), empty for the others; the time outside is the time its
// records spent outside the channel's limits (measure/Excursions.h), empty without limits.
enum class ValueColumn {
    AtA,
    AtB,
    Difference,
    MinAB,
    MaxAB,
    MeanAB,
    IntegralAB,
    OutsideAB,
    MinInView,
    MaxInView,
    MeanInView,
    IntegralInView,
    OutsideInView
};
inline constexpr int kValueColumnCount = 13;

// "At A", "At B", "B \u2212 A", "Min A..B", ..., "Ah/Wh A..B", "Outside A..B", ..., "Mean in view",
// "Ah/Wh in view", "Outside in view".
QString ValueColumnTitle(ValueColumn column);

// Whether a column needs cursor B, and whether it is a statistic of the view.
constexpr bool NeedsCursorB(ValueColumn c) { return c >= ValueColumn::AtB && c <= ValueColumn::OutsideAB; }
constexpr bool OfTheView(ValueColumn c) { return c >= ValueColumn::MinInView; }
constexpr bool IsIntegral(ValueColumn c) { return c == ValueColumn::IntegralAB || c == ValueColumn::IntegralInView; }
constexpr bool IsOutside(ValueColumn c) { return c == ValueColumn::OutsideAB || c == ValueColumn::OutsideInView; }

}  // namespace kx470::viewer
