// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/Integrals.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "measure/Wide.h"

namespace kx470::measure {
namespace {

// The sums are of (value[i] + value[i+1]) * counts: twice the trapezoid.
constexpr double kTwiceSecondsPerHour = 2.0 * 3600.0;

// Turns a raw sum into Ah or Wh. The time base gives the seconds one count lasts, and stepsPerUnit
// says how many recorded steps make one unit. A steady 1000 hundredths (10 A) over 3600 counts of
// one second sums to 2000 * 3600 = 7,200,000, and 7,200,000 * 1 / (7200 * 100) = 10 Ah.
double ToHours(Wide twiceSum, double stepsPerUnit, TimeBase timeBase) {
    const double seconds = static_cast<double>(timeBase.nanoseconds()) / TimeBase::kNanosecondsPerSecond;
    return static_cast<double>(twiceSum) * seconds / (kTwiceSecondsPerHour * stepsPerUnit);
}

}  // namespace

RangeIntegrals Integrate(const LogColumns& columns, std::size_t first, std::size_t last, TimeBase timeBase) {
    RangeIntegrals r;
    r.first = first;
    r.last = last;
    r.timeBase = timeBase;
    // The 2 is added to first rather than taken from last, because last is unsigned and would wrap
    // at 0 or 1. The result still carries the range and time base, with everything else zero.
    if (last < first + 2) return r;  // no step (or no record) in the range

    std::array<const std::int16_t*, kInputCount> volts{};
    std::array<const std::int16_t*, kInputCount> amps{};
    for (std::size_t in = 0; in < kInputCount; ++in) {
        volts[in] = columns.channels[kInputs[in].volts].data();
        amps[in] = columns.channels[kInputs[in].amps].data();
    }
    // Each step's terms fit 64 bits ((2 x 2^30) x 2^32 at most); their sums are kept in 128.
    std::array<Wide, kInputCount> charge{};
    std::array<Wide, kInputCount> energy{};
    std::array<std::int64_t, kInputCount> power{};  // at record i
    // The power at the first record is worked out before the loop, so each pass only has to
    // compute the record at the step's far end.
    for (std::size_t in = 0; in < kInputCount; ++in) power[in] = std::int64_t{volts[in][first]} * amps[in][first];
    const std::int32_t* runtime = columns.runtime.data();
    // The final step joins records last - 2 and last - 1; the record at last is never read.
    for (std::size_t i = first; i + 1 < last; ++i) {
        // Widened before subtracting, since the difference of two 32-bit run times may not fit 32
        // bits.
        const std::int64_t step = std::int64_t{runtime[i + 1]} - runtime[i];
        std::array<std::int64_t, kInputCount> next{};
        for (std::size_t in = 0; in < kInputCount; ++in) next[in] = std::int64_t{volts[in][i + 1]} * amps[in][i + 1];
        if (step > 0) {
            r.counts += step;
            for (std::size_t in = 0; in < kInputCount; ++in) {
                charge[in] += (std::int64_t{amps[in][i]} + amps[in][i + 1]) * step;
                // The trapezoid is taken over the products, not over average volts times average
                // amps. For 10 x 1 rising to 20 x 3 in one count this adds 10 + 60 = 70, twice 35,
                // where the averages would give 15 x 2 = 30.
                energy[in] += (power[in] + next[in]) * step;
            }
        } else {
            ++r.breaks;
        }
        // Carried over after a break too, as the next step starts from the record that follows it.
        power = next;
    }
    for (std::size_t in = 0; in < kInputCount; ++in) {
        r.chargeAh[in] = ToHours(charge[in], 100.0, timeBase);
        r.energyWh[in] = ToHours(energy[in], 10000.0, timeBase);
    }
    return r;
}

// Stores at each record the sum of the steps before it, so that a range is one subtraction. Values
// 100, 300, 300 at run times 0, 2, 3 give sums 0, 800, 1400, 1400.
IntegralSums::IntegralSums(const LogColumns& columns, std::size_t channel) : m_channel(channel) {
    const std::size_t n = columns.size();
    m_sums.assign(n + 1, 0);
    const std::int32_t* runtime = columns.runtime.data();
    Wide sum = 0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        m_sums[i] = sum;
        const std::int64_t step = std::int64_t{runtime[i + 1]} - runtime[i];
        if (step > 0) sum += (ValueAt(columns, channel, i) + ValueAt(columns, channel, i + 1)) * step;
    }
    // The loop ends one record early, so the last record's entry is filled here. With no records
    // the table is the single zero at index 0.
    if (n > 0) m_sums[n - 1] = sum;
    m_sums[n] = sum;
}

double IntegralSums::Of(std::size_t first, std::size_t last, TimeBase timeBase) const {
    if (last < first + 2) return 0.0;
    // The range's last step ends at record last - 1, so that entry is the one to subtract from.
    // With sums 0, 800, 1400, 1400, records [1, 3) give 1400 - 800 = 600.
    return ToHours(m_sums[last - 1] - m_sums[first], IsPower(m_channel) ? 10000.0 : 100.0, timeBase);
}

// Run times 0, 5, 3, 4 give counts 0, 5, 5, 6, 6 and breaks 0, 0, 1, 1, 1: the fall from 5 to 3
// leaves the counts alone and raises the breaks.
RunTimeSums::RunTimeSums(const LogColumns& columns) {
    const std::size_t n = columns.size();
    m_counts.assign(n + 1, 0);
    m_breaks.assign(n + 1, 0);
    std::int64_t counts = 0;
    std::uint32_t breaks = 0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        m_counts[i] = counts;
        m_breaks[i] = breaks;
        const std::int64_t step = std::int64_t{columns.runtime[i + 1]} - columns.runtime[i];
        if (step > 0)
            counts += step;
        else
            ++breaks;
    }
    // Fills the last record's entry and the one after it with the totals; with no records it
    // starts at 0 and fills the only entry.
    for (std::size_t i = n > 0 ? n - 1 : 0; i <= n; ++i) {
        m_counts[i] = counts;
        m_breaks[i] = breaks;
    }
}

std::int64_t RunTimeSums::Counts(std::size_t first, std::size_t last) const {
    return last < first + 2 ? 0 : m_counts[last - 1] - m_counts[first];
}

std::size_t RunTimeSums::Breaks(std::size_t first, std::size_t last) const {
    return last < first + 2 ? 0 : m_breaks[last - 1] - m_breaks[first];
}

// Power channels are numbered from kChannelCount in the order of kInputs, so the subtraction gives
// the input's index; an amps channel has to look its input up.
std::optional<double> RangeIntegrals::Of(std::size_t channel) const {
    if (IsPower(channel)) return energyWh[channel - kChannelCount];
    if (IsAmps(channel)) return chargeAh[ChannelOf(channel).input];
    return std::nullopt;
}

bool HasIntegral(std::size_t channel) { return IsPower(channel) || IsAmps(channel); }

std::string_view IntegralUnit(std::size_t channel) {
    if (IsAmps(channel)) return "Ah";
    if (!IsPower(channel)) return "";
    return kInputs[channel - kChannelCount].ac ? "VAh" : "Wh";
}

std::string_view IntegralJsonKey(std::size_t channel) {
    if (IsAmps(channel)) return "charge_ah";
    if (!IsPower(channel)) return "";
    return kInputs[channel - kChannelCount].ac ? "energy_vah" : "energy_wh";
}

std::string FormatIntegral(double value) {
    const double rounded = std::round(value * 1000.0) / 1000.0;  // std::round: half away from zero
    char text[64];
    // A small negative such as -0.0004 rounds to -0.0, which equals 0.0 and is replaced by it, so
    // the text has no minus sign before zeros.
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, rounded == 0.0 ? 0.0 : rounded, std::chars_format::fixed, 3);
    return ec == std::errc() ? std::string(text, end) : std::string("-");
}

std::string IntegralJsonNumber(double value) {
    // Zero has no finite logarithm for the digit count below, and JSON has no way to write
    // infinity or NaN.
    if (value == 0.0 || !std::isfinite(value)) return "0";
    // Twelve significant digits in plain notation: as many decimals as the magnitude leaves.
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    // For 12.3456789012 the magnitude is 1, leaving 10 decimals; for 0.000123456789012 it is -4,
    // giving 15. From 10^11 up there are no decimals and the whole part is written in full.
    const int decimals = std::max(0, 11 - magnitude);
    char text[400];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return "0";
    std::string out(text, end);
    // Zeros are stripped only behind a decimal point, or 100 would shrink to 1.
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0') out.pop_back();
        if (out.back() == '.') out.pop_back();
    }
    if (out == "-0") out = "0";
    return out;
}

}  // namespace kx470::measure
