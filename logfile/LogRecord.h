// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One measurement record exactly as the logger stores and sends it: 64 bytes, every multi-byte
// field a little-endian two's-complement integer. The bytes are kept as they arrived; the
// accessors decode them explicitly, so nothing depends on the host's byte order or on struct
// packing, and a download array can be filled byte for byte straight from the USB blocks.

#include <array>
#include <cstddef>
#include <cstdint>

namespace kx470 {

struct DcChannel {
    std::int16_t volts;  // hundredths of a volt
    std::int16_t amps;   // hundredths of an ampere
};

struct AcChannel {
    std::int16_t volts;  // hundredths of a volt
    std::int16_t amps;   // hundredths of an ampere
    std::int16_t rpm;    // revolutions per minute, unscaled
};

// The decoded fields of one record, in the record's own order.
struct LogValues {
    std::array<std::uint8_t, 4> header{};  // not interpreted, never exported
    std::int32_t runtime = 0;
    std::array<DcChannel, 10> dc{};
    std::array<AcChannel, 2> ac{};
    std::int16_t temperature = 0;  // hundredths
    std::int16_t battery = 0;      // hundredths
};

struct LogRecord {
    static constexpr std::size_t kSize = 64;
    static constexpr int kDcChannels = 10;
    static constexpr int kAcChannels = 2;

    // Byte offsets of the fields inside a record.
    static constexpr std::size_t kRuntimeOffset = 4;
    static constexpr std::size_t kDcOffset = 8;   // 10 x (volts, amps)
    static constexpr std::size_t kAcOffset = 48;  // 2 x (volts, amps, rpm)
    static constexpr std::size_t kTemperatureOffset = 60;
    static constexpr std::size_t kBatteryOffset = 62;

    std::array<std::uint8_t, kSize> bytes;

    std::int32_t runtime() const { return static_cast<std::int32_t>(u32(kRuntimeOffset)); }
    std::int16_t temperature() const { return s16(kTemperatureOffset); }
    std::int16_t battery() const { return s16(kBatteryOffset); }
    DcChannel dc(int i) const {
        const std::size_t at = kDcOffset + 4 * static_cast<std::size_t>(i);
        return {s16(at), s16(at + 2)};
    }
    AcChannel ac(int i) const {
        const std::size_t at = kAcOffset + 6 * static_cast<std::size_t>(i);
        return {s16(at), s16(at + 2), s16(at + 4)};
    }

    static LogRecord FromValues(const LogValues& v);

private:
    std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8)); }
    std::int16_t s16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
    std::uint32_t u32(std::size_t at) const {
        return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
               (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
    }
};

static_assert(sizeof(LogRecord) == LogRecord::kSize, "records lie back to back in a download array");

}  // namespace kx470
