#pragma once
// A file's records turned column by column, ready for plotting: the run time and the 28
// measurement columns, each value exactly as the file holds it (hundredths for volts, amps,
// temperature and battery; rpm and run time unscaled).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kx470 {

enum class Unit { Volts, Amps, Rpm, Celsius };

struct ChannelInfo {
    std::string_view name;   // the column's name in the header, without its leading space
    Unit unit;
    bool hundredths;         // stored in hundredths (shown as value / 100)
};

// The measurement columns in the file's order (columns 2 to 29).
inline constexpr std::size_t kChannelCount = 28;
inline constexpr std::array<ChannelInfo, kChannelCount> kChannels{{
    {"temperature", Unit::Celsius, true}, {"battery", Unit::Volts, true},
    {"ac1 volts", Unit::Volts, true},     {"ac1 amps", Unit::Amps, true},   {"ac1 rpm", Unit::Rpm, false},
    {"ac2 volts", Unit::Volts, true},     {"ac2 amps", Unit::Amps, true},   {"ac2 rpm", Unit::Rpm, false},
    {"dc1 volts", Unit::Volts, true},     {"dc1 amps", Unit::Amps, true},
    {"dc2 volts", Unit::Volts, true},     {"dc2 amps", Unit::Amps, true},
    {"dc3 volts", Unit::Volts, true},     {"dc3 amps", Unit::Amps, true},
    {"dc4 volts", Unit::Volts, true},     {"dc4 amps", Unit::Amps, true},
    {"dc5 volts", Unit::Volts, true},     {"dc5 amps", Unit::Amps, true},
    {"dc6 volts", Unit::Volts, true},     {"dc6 amps", Unit::Amps, true},
    {"dc7 volts", Unit::Volts, true},     {"dc7 amps", Unit::Amps, true},
    {"dc8 volts", Unit::Volts, true},     {"dc8 amps", Unit::Amps, true},
    {"dc9 volts", Unit::Volts, true},     {"dc9 amps", Unit::Amps, true},
    {"dc10 volts", Unit::Volts, true},    {"dc10 amps", Unit::Amps, true},
}};

struct LogColumns {
    std::vector<std::int32_t> runtime;
    // channels[c][i]: record i's value of kChannels[c], as stored (see ChannelInfo::hundredths).
    std::array<std::vector<std::int16_t>, kChannelCount> channels;

    std::size_t size() const { return runtime.size(); }
};

}  // namespace kx470
