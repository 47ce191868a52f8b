// SPDX-License-Identifier: GPL-3.0-or-later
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
    std::string_view name;  // the column's name in the header, without its leading space
    Unit unit;
    bool hundredths;  // stored in hundredths (shown as value / 100)
    // The header has a space before this name. The irregular spaces after some commas are part
    // of the format that readers of these files already rely on.
    bool spaceBefore = false;
};

inline constexpr bool kSpaced = true;

// The first column's name.
inline constexpr std::string_view kRuntimeColumn = "runtime";

// The measurement columns in the file's order (columns 2 to 29).
inline constexpr std::size_t kChannelCount = 28;
inline constexpr std::array<ChannelInfo, kChannelCount> kChannels{{
    {"temperature", Unit::Celsius, true},    {"battery", Unit::Volts, true},
    {"ac1 volts", Unit::Volts, true},        {"ac1 amps", Unit::Amps, true, kSpaced},
    {"ac1 rpm", Unit::Rpm, false, kSpaced},  {"ac2 volts", Unit::Volts, true, kSpaced},
    {"ac2 amps", Unit::Amps, true, kSpaced}, {"ac2 rpm", Unit::Rpm, false, kSpaced},
    {"dc1 volts", Unit::Volts, true},        {"dc1 amps", Unit::Amps, true, kSpaced},
    {"dc2 volts", Unit::Volts, true},        {"dc2 amps", Unit::Amps, true, kSpaced},
    {"dc3 volts", Unit::Volts, true},        {"dc3 amps", Unit::Amps, true, kSpaced},
    {"dc4 volts", Unit::Volts, true},        {"dc4 amps", Unit::Amps, true, kSpaced},
    {"dc5 volts", Unit::Volts, true},        {"dc5 amps", Unit::Amps, true, kSpaced},
    {"dc6 volts", Unit::Volts, true},        {"dc6 amps", Unit::Amps, true, kSpaced},
    {"dc7 volts", Unit::Volts, true},        {"dc7 amps", Unit::Amps, true, kSpaced},
    {"dc8 volts", Unit::Volts, true},        {"dc8 amps", Unit::Amps, true, kSpaced},
    {"dc9 volts", Unit::Volts, true},        {"dc9 amps", Unit::Amps, true, kSpaced},
    {"dc10 volts", Unit::Volts, true},       {"dc10 amps", Unit::Amps, true, kSpaced},
}};

// Where the logger's inputs lie among kChannels: the temperature, the battery, then volts, amps
// and rpm of each AC input, then volts and amps of each DC input.
inline constexpr std::size_t kTemperatureChannel = 0;
inline constexpr std::size_t kBatteryChannel = 1;
inline constexpr std::size_t kFirstAcChannel = 2;
inline constexpr std::size_t kFirstDcChannel = 8;

namespace detail {

consteval std::size_t CsvHeaderLength() {
    std::size_t length = kRuntimeColumn.size() + 2;  // CR LF
    for (const ChannelInfo& c : kChannels) length += 1 + (c.spaceBefore ? 1 : 0) + c.name.size();
    return length;
}

consteval std::array<char, CsvHeaderLength() + 1> MakeCsvHeader() {
    std::array<char, CsvHeaderLength() + 1> out{};
    std::size_t at = 0;
    for (const char ch : kRuntimeColumn) out[at++] = ch;
    for (const ChannelInfo& c : kChannels) {
        out[at++] = ',';
        if (c.spaceBefore) out[at++] = ' ';
        for (const char ch : c.name) out[at++] = ch;
    }
    out[at++] = '\r';
    out[at++] = '\n';
    return out;  // NUL-terminated by the initialisation
}

}  // namespace detail

// The header line of a log file, CR LF included, NUL-terminated: built from the names above,
// so that the writer's header and the reader's column names cannot drift apart.
inline constexpr std::array<char, detail::CsvHeaderLength() + 1> kCsvHeaderText = detail::MakeCsvHeader();

struct LogColumns {
    std::vector<std::int32_t> runtime;
    // channels[c][i]: record i's value of kChannels[c], as stored (see ChannelInfo::hundredths).
    std::array<std::vector<std::int16_t>, kChannelCount> channels;

    std::size_t size() const { return runtime.size(); }
};

}  // namespace kx470
