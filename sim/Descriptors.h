// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Raw USB descriptors for simulated devices, exactly as a device would send them.

#include <array>
#include <cstdint>
#include <vector>

namespace kx470 {

std::array<std::uint8_t, 18> MakeDeviceDescriptor(std::uint16_t vendorId, std::uint16_t productId,
                                                  std::uint16_t bcdDevice);

// One configuration (value 1) with interface 0 in alternate settings 0 and 1, both offering
// the same bulk endpoints, 512-byte packets (high speed).
std::vector<std::uint8_t> MakeConfigurationDescriptor(const std::vector<std::uint8_t>& bulkEndpoints);

}  // namespace kx470
