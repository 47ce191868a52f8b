#pragma once
// The logger's side of the wire: ids, endpoint addresses, packet kinds and command codes as
// the device firmware knows them. Kept apart from the host's own constants on purpose, so
// that a wrong number on the host side shows up as a failed exchange with the model instead
// of agreeing with itself.

#include <cstddef>
#include <cstdint>

namespace kx470::wire {

inline constexpr std::uint16_t kVendorId = 0x5A6D;
inline constexpr std::uint16_t kProductId = 0x5A06;
inline constexpr std::uint16_t kTwoPipeBit = 0x0200;

inline constexpr std::uint8_t kConfigurationValue = 1;

inline constexpr std::uint8_t kPacketCommand = 0x58;
inline constexpr std::uint8_t kPacketBlockRequest = 0xA5;
inline constexpr std::size_t kPacketSize = 68;
inline constexpr std::size_t kUnitSize = 512;
inline constexpr std::size_t kRecordSize = 64;

inline constexpr std::uint16_t kCmd0100 = 0x0100;
inline constexpr std::uint16_t kCmdGetRecordCount = 0x000F;
inline constexpr std::uint16_t kCmdResetStorage = 0x990F;
// Low bytes of the four address commands, for bits 0-7, 8-15, 16-23 and 24-31.
inline constexpr std::uint8_t kAddressBase[4] = {0x1F, 0x2F, 0x3F, 0x4F};

}  // namespace kx470::wire
