// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/Channels.h"

#include <algorithm>

#include "measure/Wide.h"

namespace kx470::measure {
namespace {

// Turns a channel index into what the measuring code needs: name, input, unit, raw value, power,
// statistics and text. The table of inputs built here says where each input's volts and amps
// columns lie, and the channel descriptions, power products and statistics depend on it. Name
// lookups walk the tables and hand back an index, which the value functions use to pick a stored
// column or, from kChannelCount on, a product of two. Values stay whole numbers in the channel's
// steps until the formatting functions scale them by its decimals.
constexpr std::array<InputInfo, kInputCount> MakeInputs() {
    constexpr std::array<std::string_view, kInputCount> names{"ac1", "ac2", "dc1", "dc2", "dc3", "dc4",
                                                              "dc5", "dc6", "dc7", "dc8", "dc9", "dc10"};
    std::array<InputInfo, kInputCount> inputs{};
    for (std::size_t i = 0; i < kInputCount; ++i) {
        const bool ac = i < kAcInputCount;
        // An AC input spans three columns and a DC input two, with volts first and amps next: dc3
        // has i = 4, so its volts lie at kFirstDcChannel + 4 and its amps one further.
        const std::size_t volts = ac ? kFirstAcChannel + 3 * i : kFirstDcChannel + 2 * (i - kAcInputCount);
        inputs[i] = {names[i], ac, volts, volts + 1};
    }
    return inputs;
}

constexpr std::array<std::string_view, kPowerChannelCount> kPowerNames{
    "ac1 power", "ac2 power", "dc1 power", "dc2 power", "dc3 power", "dc4 power",
    "dc5 power", "dc6 power", "dc7 power", "dc8 power", "dc9 power", "dc10 power"};

Quantity QuantityOf(Unit unit) {
    switch (unit) {
        case Unit::Volts: return Quantity::Volts;
        case Unit::Amps: return Quantity::Amps;
        case Unit::Rpm: return Quantity::Rpm;
        case Unit::Celsius: return Quantity::Celsius;
    }
    return Quantity::Volts;
}

std::array<MeasureChannel, kAllChannelCount> MakeChannels() {
    std::array<MeasureChannel, kAllChannelCount> all{};
    for (std::size_t c = 0; c < kChannelCount; ++c) {
        std::size_t input = kNoInput;
        for (std::size_t i = 0; i < kInputCount; ++i) {
            const std::size_t first = kInputs[i].volts;
            const std::size_t columns = kInputs[i].ac ? 3 : 2;
            // A column that falls in no input's range keeps kNoInput.
            if (c >= first && c < first + columns) input = i;
        }
        all[c] = {kChannels[c].name, QuantityOf(kChannels[c].unit), kChannels[c].hundredths ? 2 : 0, input, false};
    }
    for (std::size_t i = 0; i < kInputCount; ++i) {
        // Two factors in hundredths give four decimals: 12.00 V at 1.50 A is 1200 * 150 = 180000
        // steps, or 18.0000 W.
        all[PowerChannel(i)] = {kPowerNames[i], kInputs[i].ac ? Quantity::VoltAmperes : Quantity::Watts, 4, i, true};
    }
    return all;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Names compared without case, '-' and ' ' alike.
bool SameName(std::string_view given, std::string_view name) {
    if (given.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Only the given text is folded, so the names in the tables must be lower case with
        // spaces; a capital or a '-' in a table name would never match.
        const char g = given[i] == '-' ? ' ' : Lower(given[i]);
        if (g != name[i]) return false;
    }
    return true;
}

}  // namespace

const std::array<InputInfo, kInputCount> kInputs = MakeInputs();

std::string_view UnitSymbol(Quantity quantity) {
    switch (quantity) {
        case Quantity::Volts: return "V";
        case Quantity::Amps: return "A";
        case Quantity::Rpm: return "rpm";
        case Quantity::Celsius: return "\u00b0C";
        case Quantity::Watts: return "W";
        case Quantity::VoltAmperes: return "VA";
    }
    return "";
}

std::optional<std::size_t> InputByName(std::string_view name) {
    for (std::size_t i = 0; i < kInputCount; ++i) {
        if (SameName(name, kInputs[i].name)) return i;
    }
    return std::nullopt;
}

const MeasureChannel& ChannelOf(std::size_t channel) {
    // Built on the first call and kept, so the references handed out stay valid. The index is not
    // checked: it must be below kAllChannelCount.
    static const std::array<MeasureChannel, kAllChannelCount> all = MakeChannels();
    return all[channel];
}

// The bound comes first because kChannels has no entry for the power channels.
bool IsAmps(std::size_t channel) { return channel < kChannelCount && kChannels[channel].unit == Unit::Amps; }

std::string OptionName(std::size_t channel) {
    std::string name(ChannelOf(channel).name);
    std::replace(name.begin(), name.end(), ' ', '-');
    return name;
}

std::optional<std::size_t> ChannelByName(std::string_view name) {
    for (std::size_t c = 0; c < kAllChannelCount; ++c) {
        if (SameName(name, ChannelOf(c).name)) return c;
    }
    return std::nullopt;
}

std::optional<ChannelSet> ParseChannelList(std::string_view list, std::string& bad) {
    ChannelSet set;
    std::size_t start = 0;
    // With <= an empty list or a trailing comma still yields one empty item, which matches no name
    // and is refused.
    while (start <= list.size()) {
        // For the last item find gives npos, which min turns into the list's end; start then
        // passes the size and the loop stops.
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string_view item = list.substr(start, comma - start);
        start = comma + 1;
        std::size_t column = 0;
        bool number = !item.empty() && item.size() <= 3;
        for (const char c : item) {
            number = number && c >= '0' && c <= '9';
            // For an item that is not a number this sum is meaningless, but then it is not read.
            column = column * 10 + static_cast<std::size_t>(c - '0');
        }
        std::optional<std::size_t> channel;
        // Column 2 is index 0 and column 29 index 27. A number outside that range leaves channel
        // empty and is not tried as a name.
        if (number && column >= 2 && column <= kChannelCount + 1) channel = column - 2;
        if (!number) channel = ChannelByName(item);
        if (!channel) {
            bad = std::string(item);
            return std::nullopt;
        }
        // A channel named twice, or by name and by number, is simply set again.
        set.set(*channel);
    }
    return set;
}

std::int64_t ValueAt(const LogColumns& columns, std::size_t channel, std::size_t record) {
    if (IsPower(channel)) return PowerAt(columns, channel - kChannelCount, record);
    return columns.channels[channel][record];
}

std::vector<std::int32_t> PowerColumn(const LogColumns& columns, std::size_t input) {
    const std::vector<std::int16_t>& volts = columns.channels[kInputs[input].volts];
    const std::vector<std::int16_t>& amps = columns.channels[kInputs[input].amps];
    std::vector<std::int32_t> power(volts.size());
    // Widened before multiplying; the largest product, -32768 * -32768 = 2^30, fits 32 bits.
    for (std::size_t i = 0; i < power.size(); ++i) power[i] = std::int32_t{volts[i]} * std::int32_t{amps[i]};
    return power;
}

namespace {

template <typename ValueOf>
ChannelStats Scan(std::size_t first, std::size_t last, ValueOf value) {
    ChannelStats s;
    if (first >= last) return s;
    s.count = last - first;
    // Seeded from the first value rather than 0, or a range of only negative values would report a
    // maximum of 0.
    s.min = s.max = value(first);
    for (std::size_t i = first; i < last; ++i) {
        const std::int64_t v = value(i);
        s.min = std::min(s.min, v);
        s.max = std::max(s.max, v);
        s.sum += v;
    }
    return s;
}

}  // namespace

ChannelStats StatsOf(const LogColumns& columns, std::size_t channel, std::size_t first, std::size_t last) {
    if (IsPower(channel)) {
        const std::int16_t* volts = columns.channels[kInputs[channel - kChannelCount].volts].data();
        const std::int16_t* amps = columns.channels[kInputs[channel - kChannelCount].amps].data();
        return Scan(first, last, [&](std::size_t i) { return std::int64_t{volts[i]} * amps[i]; });
    }
    const std::int16_t* values = columns.channels[channel].data();
    return Scan(first, last, [&](std::size_t i) { return std::int64_t{values[i]}; });
}

std::string FormatValue(std::size_t channel, std::int64_t steps) {
    const MeasureChannel& c = ChannelOf(channel);
    return RoundedDecimal(steps, PowerOfTen(c.decimals), c.power ? 2 : c.decimals);
}

std::string FormatValueWithUnit(std::size_t channel, std::int64_t steps) {
    return FormatValue(channel, steps) + ' ' + std::string(UnitSymbol(ChannelOf(channel).quantity));
}

std::string FormatMean(std::size_t channel, const ChannelStats& stats) {
    const MeasureChannel& c = ChannelOf(channel);
    const int decimals = c.power ? 3 : c.decimals + 1;
    // Scale and count go into one divisor so that rounding happens once: volts summing to 3703
    // over 3 records give 3703 / 300, or 12.343. A count of 0 would make the divisor 0.
    return RoundedDecimal(stats.sum, PowerOfTen(c.decimals) * static_cast<Wide>(stats.count), decimals);
}

std::string JsonNumber(std::size_t channel, std::int64_t steps) {
    const MeasureChannel& c = ChannelOf(channel);
    // Keeps as many decimals as the steps have, so nothing is rounded away.
    return RoundedDecimal(steps, PowerOfTen(c.decimals), c.decimals);
}

std::string JsonMeanNumber(std::size_t channel, const ChannelStats& stats) {
    const MeasureChannel& c = ChannelOf(channel);
    const int decimals = c.power ? 4 : c.decimals + 1;
    return RoundedDecimal(stats.sum, PowerOfTen(c.decimals) * static_cast<Wide>(stats.count), decimals);
}

}  // namespace kx470::measure
