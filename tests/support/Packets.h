// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The logger's packets as the tests expect them on the wire, typed out here from the protocol's
// bytes rather than taken from the product's constants, so that a wrong constant shows.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/VirtualLogger.h"

namespace kx470::test {

inline constexpr std::size_t kPacketBytes = 68;

// A command packet: 0x58, 0, the code's low byte, its high byte, then zeros.
inline std::vector<std::uint8_t> CommandPacket(std::uint16_t code) {
    std::vector<std::uint8_t> p(kPacketBytes, 0);
    p[0] = 0x58;
    p[2] = static_cast<std::uint8_t>(code & 0xFF);
    p[3] = static_cast<std::uint8_t>(code >> 8);
    return p;
}

inline std::vector<std::uint8_t> CountPacket() { return CommandPacket(0x000F); }
inline std::vector<std::uint8_t> ResetPacket() { return CommandPacket(0x990F); }

// The block request: 0xA5, 0, 32 units of 512 bytes, then zeros.
inline std::vector<std::uint8_t> BlockRequestPacket() {
    std::vector<std::uint8_t> p(kPacketBytes, 0);
    p[0] = 0xA5;
    p[2] = 0x20;
    return p;
}

// How many reset packets the logger has received.
inline int ResetPacketsReceived(const VirtualLogger& logger) {
    int n = 0;
    for (const auto& p : logger.CommandPackets()) n += p == ResetPacket() ? 1 : 0;
    return n;
}

// The packets the logger received, a command as "C:xxxx" (its code), a block request as "B".
inline std::vector<std::string> Conversation(const VirtualLogger& logger) {
    std::vector<std::string> said;
    for (const auto& p : logger.CommandPackets()) {
        if (p == BlockRequestPacket()) {
            said.push_back("B");
        } else {
            char text[16];
            std::snprintf(text, sizeof text, "C:%02X%02X", p[3], p[2]);
            said.push_back(text);
        }
    }
    return said;
}

}  // namespace kx470::test
