// SPDX-License-Identifier: GPL-3.0-or-later
#include "logfile/LogRecord.h"

namespace kx470 {
namespace {

// Packs decoded values into the 64-byte little-endian record, the inverse of the accessors in
// LogRecord, with put16 placing each 16-bit field low byte first.
void put16(std::array<std::uint8_t, LogRecord::kSize>& b, std::size_t at, std::int16_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    b[at] = static_cast<std::uint8_t>(u & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>(u >> 8);
}

}  // namespace

LogRecord LogRecord::FromValues(const LogValues& v) {
    LogRecord r{};
    for (std::size_t i = 0; i < v.header.size(); ++i) r.bytes[i] = v.header[i];
    const auto rt = static_cast<std::uint32_t>(v.runtime);
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    for (std::size_t i = 0; i < 4; ++i) r.bytes[kRuntimeOffset + i] = static_cast<std::uint8_t>(rt >> (8 * i));
    for (std::size_t i = 0; i < v.dc.size(); ++i) {
        // The last channel, i = 9, starts at 8 + 36 = 44 and its amps end at 47, just before the
        // AC block.
        put16(r.bytes, kDcOffset + 4 * i, v.dc[i].volts);
        put16(r.bytes, kDcOffset + 4 * i + 2, v.dc[i].amps);
    }
    for (std::size_t i = 0; i < v.ac.size(); ++i) {
        // For i = 1 the fields fill bytes 54 to 59, right up to the temperature.
        put16(r.bytes, kAcOffset + 6 * i, v.ac[i].volts);
        put16(r.bytes, kAcOffset + 6 * i + 2, v.ac[i].amps);
        put16(r.bytes, kAcOffset + 6 * i + 4, v.ac[i].rpm);
    }
    put16(r.bytes, kTemperatureOffset, v.temperature);
    put16(r.bytes, kBatteryOffset, v.battery);
    return r;
}

}  // namespace kx470
