// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/Descriptors.h"

#include "logger/ProtocolConstants.h"

namespace kx470 {

namespace {
// Builds USB descriptors byte by byte in their wire layout, with 16-bit fields sent low byte
// first. The configuration is one flat block: a 9-byte header, then for each alternate setting a
// 9-byte interface descriptor followed by 7 bytes per endpoint. Its total length is worked out
// before the body is appended, so the sum and the pushes must change together.
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
constexpr std::uint8_t kAlternateSettings = 2;
}  // namespace

std::array<std::uint8_t, 18> MakeDeviceDescriptor(std::uint16_t vendorId, std::uint16_t productId,
                                                  std::uint16_t bcdDevice) {
    // The same low-then-high split as Put16, for the fixed array: 0x5A06 goes out as 06 5A.
    auto lo = [](std::uint16_t v) { return static_cast<std::uint8_t>(v & 0xFF); };
    auto hi = [](std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); };
    return {18,
            0x01,  // bLength, DEVICE
            0x00,
            0x02,  // bcdUSB 2.00
            0x00,
            0x00,
            0x00,  // class per interface
            64,    // bMaxPacketSize0
            lo(vendorId),
            hi(vendorId),
            lo(productId),
            hi(productId),
            lo(bcdDevice),
            hi(bcdDevice),
            0,
            0,
            0,   // no strings
            1};  // bNumConfigurations
}

std::vector<std::uint8_t> MakeConfigurationDescriptor(const std::vector<std::uint8_t>& bulkEndpoints) {
    std::vector<std::uint8_t> out;
    // Two endpoints give 9 + 2 * (9 + 14) = 55 bytes, since both alternate settings repeat the
    // whole endpoint list.
    const std::size_t total = 9 + kAlternateSettings * (9 + 7 * bulkEndpoints.size());
    out.push_back(9);
    out.push_back(0x02);  // CONFIGURATION
    Put16(out, static_cast<std::uint16_t>(total));
    out.push_back(1);  // bNumInterfaces
    out.push_back(kConfigurationValue);
    out.push_back(0);     // iConfiguration
    out.push_back(0x80);  // bus powered
    out.push_back(50);    // 100 mA
    for (std::uint8_t alt = 0; alt < kAlternateSettings; ++alt) {
        out.push_back(9);
        out.push_back(0x04);  // INTERFACE
        out.push_back(0);     // bInterfaceNumber
        out.push_back(alt);
        out.push_back(static_cast<std::uint8_t>(bulkEndpoints.size()));
        out.push_back(0xFF);  // vendor specific
        out.push_back(0);
        out.push_back(0);
        out.push_back(0);
        for (const std::uint8_t ep : bulkEndpoints) {
            out.push_back(7);
            out.push_back(0x05);  // ENDPOINT
            // The address goes out as passed, so the caller must already have set the direction in
            // bit 7.
            out.push_back(ep);
            out.push_back(0x02);  // bulk
            Put16(out, 512);
            out.push_back(0);
        }
    }
    return out;
}

}  // namespace kx470
