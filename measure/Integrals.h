// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Charge and energy over a range of records: for each amps channel its charge (Ah), for each
// power channel its energy (Wh; VAh for AC), and the range's duration. By the trapezoid rule
// over each pair of consecutive records, a step lasting the difference of their run times
// times the time base. A step where the run time does not rise (the logger was reset, its
// count went back or stood still) adds nothing and is counted as a break.
//
// The sums are exact integers (hundredths or ten-thousandths times run-time counts, in 128
// bits); only the final scaling to hours is done in double precision, so a value is good to
// about 1e-15 relative. One pass over the range for all channels together, no allocation.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logfile/LogColumns.h"
#include "measure/Channels.h"
#include "measure/TimeBase.h"
#include "measure/Wide.h"

namespace kx470::measure {

struct RangeIntegrals {
    std::size_t first = 0;  // records [first, last)
    std::size_t last = 0;
    TimeBase timeBase;
    std::int64_t counts = 0;  // the run time's rise summed over the steps where it rose
    std::size_t breaks = 0;   // steps where it did not rise
    // By input (kInputs' order): its amps channel's charge in Ah, its power's energy in Wh or VAh.
    std::array<double, kInputCount> chargeAh{};
    std::array<double, kInputCount> energyWh{};

    double DurationSeconds() const { return SpanSeconds(counts, timeBase); }
    // The integral of an amps or a power channel, in IntegralUnit's unit; none for the others.
    std::optional<double> Of(std::size_t channel) const;
};

// Over records [first, last) of columns; needs first <= last <= columns.size(). A range of one
// record (or none) has duration 0 and integrals 0.
RangeIntegrals Integrate(const LogColumns& columns, std::size_t first, std::size_t last, TimeBase timeBase);

// The integral of one amps or power channel, and the run time's rise and breaks, over any range
// of records at a cost independent of its length, for a viewer whose cursors move: the exact
// running sums of the steps (16 bytes a record for a channel, 12 for the run time). The same
// numbers as Integrate gives for that range.
class IntegralSums {
public:
    // Keeps nothing of the columns. channel: an amps or a power channel (HasIntegral).
    IntegralSums(const LogColumns& columns, std::size_t channel);
    // Over records [first, last); needs first <= last <= the number of records.
    double Of(std::size_t first, std::size_t last, TimeBase timeBase) const;

private:
    std::size_t m_channel;
    std::vector<Wide> m_sums;  // m_sums[i]: twice the trapezoids of the steps before record i
};

class RunTimeSums {
public:
    explicit RunTimeSums(const LogColumns& columns);
    // The run time's rise and the breaks over records [first, last), as Integrate counts them.
    std::int64_t Counts(std::size_t first, std::size_t last) const;
    std::size_t Breaks(std::size_t first, std::size_t last) const;

private:
    std::vector<std::int64_t> m_counts;  // over the steps before record i
    std::vector<std::uint32_t> m_breaks;
};

// Whether a channel has an integral (amps and power channels), and its unit: "Ah", "Wh", "VAh".
bool HasIntegral(std::size_t channel);
std::string_view IntegralUnit(std::size_t channel);
// Its key in JSON: "charge_ah", "energy_wh", "energy_vah".
std::string_view IntegralJsonKey(std::size_t channel);

// An integral for people: three decimals, half away from zero ("12.346 Wh" without the unit:
// "12.346"). For JSON: twelve significant digits, plain decimal without an exponent, exact
// enough to check to 1e-9 relative ("12.3456789012", "0.000123456789012", "-3").
std::string FormatIntegral(double value);
std::string IntegralJsonNumber(double value);

}  // namespace kx470::measure
