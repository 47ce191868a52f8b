// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The logger's identity on the bus and the constants of its command protocol: one 68-byte
// packet format for every request, a 68-byte reply, and data blocks of 256 records. Host and
// virtual logger both speak from this header, so it includes nothing beyond the standard
// library; the tests that check the wire type their bytes out independently.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace kx470 {

inline constexpr std::uint16_t kVendorId = 0x5A6D;
inline constexpr std::uint16_t kProductId = 0x5A06;

// Bit of bcdDevice that selects the two-pipe endpoint layout.
inline constexpr std::uint16_t kTwoPipeLayoutBit = 0x0200;

// Endpoint addresses (bit 7 set for IN).
inline constexpr std::uint8_t kTwoPipeReplyIn = 0x85;
inline constexpr std::uint8_t kTwoPipeCommandOut = 0x06;
inline constexpr std::uint8_t kFourPipeReplyIn = 0x86;
inline constexpr std::uint8_t kFourPipeCommandOut = 0x02;
inline constexpr std::uint8_t kFourPipeDataIn = 0x88;
inline constexpr std::uint8_t kFourPipeDataOut = 0x04;

// bConfigurationValue of the logger's only configuration.
inline constexpr std::uint8_t kConfigurationValue = 1;

inline constexpr std::uint32_t kMaxTransferSize = 64000;
// Instance numbers a search looks at: 0 to 126.
inline constexpr int kMaxDeviceInstances = 127;

// Command codes. The four address commands carry one byte of the read position in their
// high byte: code = byte * 256 + base.
inline constexpr std::int32_t CMD_0100 = 0x0100;
inline constexpr std::int32_t CMD_GET_RECORD_COUNT = 0x000F;
inline constexpr std::int32_t CMD_RESET_STORAGE = 0x990F;
inline constexpr std::int32_t CMD_SET_ADDRESS_BYTE0 = 0x1F;
inline constexpr std::int32_t CMD_SET_ADDRESS_BYTE1 = 0x2F;
inline constexpr std::int32_t CMD_SET_ADDRESS_BYTE2 = 0x3F;
inline constexpr std::int32_t CMD_SET_ADDRESS_BYTE3 = 0x4F;

// Packet kinds (byte 0 of a request).
inline constexpr std::uint8_t PKT_COMMAND = 0x58;
inline constexpr std::uint8_t PKT_BLOCK_REQUEST = 0xA5;

inline constexpr std::size_t kPacketSize = 68;
inline constexpr std::uint8_t kBlockUnits = 32;  // byte 2 of a block request
inline constexpr std::size_t kBlockUnitSize = 512;
inline constexpr std::size_t kBlockBytes = kBlockUnits * kBlockUnitSize;  // 16384
inline constexpr std::size_t kRecordSize = 64;
inline constexpr int kRecordsPerBlock = static_cast<int>(kBlockBytes / kRecordSize);  // 256
// The record count travels as a 16-bit reply value, so a logger never holds more.
inline constexpr int kMaxRecordCount = 0xFFFF;  // 65535

inline constexpr std::chrono::milliseconds kCommandPause{30};
inline constexpr std::uint32_t kTransferTimeoutMs = 3000;

}  // namespace kx470
