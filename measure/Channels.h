// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every channel a log file gives: its 28 columns as the file holds them (kChannels), then the
// power of each of the logger's twelve inputs, derived from the input's volts and amps. A
// channel is an index into all 40; below kChannelCount it is the column's own index in
// kChannels, so that a list, a table or a statistic that takes these indices takes the file's
// columns and the derived channels alike.
//
// Power is exact: volts and amps are stored in hundredths, so their product is a whole number
// of ten-thousandths of a watt (of a volt-ampere for AC: the logger records no phase, so AC
// power is apparent power). Values are handed out in each channel's own steps: hundredths for
// volts, amps, temperature and battery, whole rpm, ten-thousandths for power.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logfile/LogColumns.h"

namespace kx470::measure {

enum class Quantity { Volts, Amps, Rpm, Celsius, Watts, VoltAmperes };

// "V", "A", "rpm", "\u00b0C", "W", "VA" (UTF-8).
std::string_view UnitSymbol(Quantity quantity);

// The logger's inputs in the file's order: ac1, ac2, dc1 ... dc10.
inline constexpr std::size_t kAcInputCount = 2;
inline constexpr std::size_t kDcInputCount = 10;
inline constexpr std::size_t kInputCount = kAcInputCount + kDcInputCount;

struct InputInfo {
    std::string_view name;  // "ac1", "dc3": as the columns' names begin
    bool ac;
    std::size_t volts;  // its columns' indices in kChannels
    std::size_t amps;
};
extern const std::array<InputInfo, kInputCount> kInputs;

// The input of a name ("dc3", any case), if there is one.
std::optional<std::size_t> InputByName(std::string_view name);

inline constexpr std::size_t kPowerChannelCount = kInputCount;
inline constexpr std::size_t kAllChannelCount = kChannelCount + kPowerChannelCount;
inline constexpr std::size_t kNoInput = kInputCount;

struct MeasureChannel {
    std::string_view name;  // "dc3 volts", "dc3 power", "temperature"
    Quantity quantity;
    int decimals;       // of the stored steps: 2 (hundredths), 4 (ten-thousandths) or 0
    std::size_t input;  // kNoInput for the temperature and the battery
    bool power;
};
const MeasureChannel& ChannelOf(std::size_t channel);

// The power channel of an input, and whether a channel is one.
constexpr std::size_t PowerChannel(std::size_t input) { return kChannelCount + input; }
constexpr bool IsPower(std::size_t channel) { return channel >= kChannelCount && channel < kAllChannelCount; }
// An amps column (ac1 amps ... dc10 amps).
bool IsAmps(std::size_t channel);

// The name a command line gives a channel: the name with '-' for the space ("dc3-power",
// "ac1-volts", "temperature").
std::string OptionName(std::size_t channel);
// The channel of a name as OptionName writes it or as the file's header has it, any case
// ("DC3-Power", "dc3 power"), if there is one.
std::optional<std::size_t> ChannelByName(std::string_view name);

// A set of channels by their index among all 40.
using ChannelSet = std::bitset<kAllChannelCount>;

// A --channels list: comma-separated names as ChannelByName takes them ("dc3-power",
// "ac1-volts", any case) or the file's 1-based column numbers of its own channels (2 =
// temperature ... 29 = dc10 amps). None on error, with the offending item in bad.
std::optional<ChannelSet> ParseChannelList(std::string_view list, std::string& bad);

// An input's power at a record, in ten-thousandths.
inline std::int32_t PowerAt(const LogColumns& columns, std::size_t input, std::size_t record) {
    const InputInfo& in = kInputs[input];
    return std::int32_t{columns.channels[in.volts][record]} * std::int32_t{columns.channels[in.amps][record]};
}
// A channel's value at a record, in its own steps.
std::int64_t ValueAt(const LogColumns& columns, std::size_t channel, std::size_t record);
// An input's power at every record, for a drawing that wants a column to hold.
std::vector<std::int32_t> PowerColumn(const LogColumns& columns, std::size_t input);

struct ChannelStats {
    std::int64_t min = 0;  // in the channel's steps
    std::int64_t max = 0;
    std::int64_t sum = 0;
    std::size_t count = 0;
    double Mean() const { return count == 0 ? 0.0 : static_cast<double>(sum) / static_cast<double>(count); }
};
// Over records [first, last), in one pass; needs first <= last <= the number of records (an
// empty range gives count 0).
ChannelStats StatsOf(const LogColumns& columns, std::size_t channel, std::size_t first, std::size_t last);

// A value as text, without its unit: hundredths with two decimals ("12.34", "-0.05"), rpm whole
// ("1500"), power rounded half away from zero to two decimals ("-1.24" for -1.2350). Exact.
std::string FormatValue(std::size_t channel, std::int64_t steps);
// The same with its unit: "12.34 V", "1500 rpm", "25.00 \u00b0C", "-1.24 W", "1840.00 VA".
std::string FormatValueWithUnit(std::size_t channel, std::int64_t steps);
// A mean, one decimal more than FormatValue gives (three for power), rounded half away from
// zero from the exact sum. Needs stats.count > 0.
std::string FormatMean(std::size_t channel, const ChannelStats& stats);
// For JSON: FormatValue's numbers, but power with all four decimals ("-1.2350"), its mean
// rounded to four.
std::string JsonNumber(std::size_t channel, std::int64_t steps);
std::string JsonMeanNumber(std::size_t channel, const ChannelStats& stats);

}  // namespace kx470::measure
