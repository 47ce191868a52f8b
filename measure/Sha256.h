// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SHA-256 (FIPS 180-4), to tell whether a log file is still the one its settings were made for.
// Written here rather than taken from a library: kx470-cli also builds for Windows, where
// Debian has no cross-built hashing library, and this is one small, tested file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kx470::measure {

class Sha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;

    void Update(const void* data, std::size_t length);
    void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
    // The digest of everything given; the object is then used up.
    Digest Finish();

private:
    void Block(const std::uint8_t* block);

    std::array<std::uint32_t, 8> m_state{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::array<std::uint8_t, 64> m_buffer{};
    std::size_t m_buffered = 0;
    std::uint64_t m_length = 0;  // bytes
};

// Lower-case hexadecimal, 64 digits.
std::string HexOf(const Sha256::Digest& digest);
std::string Sha256Hex(std::string_view bytes);

}  // namespace kx470::measure
