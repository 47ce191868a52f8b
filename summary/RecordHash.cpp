// SPDX-License-Identifier: GPL-3.0-or-later
#include "summary/RecordHash.h"

namespace kx470::summary {
namespace {

// The three multipliers are odd, so multiplying by them modulo 2^64 can be undone; an even one
// would push a top bit out and let two different lane states become one.
constexpr std::uint64_t kLaneA = 0x9e3779b97f4a7c15;
constexpr std::uint64_t kLaneB = 0xc2b2ae3d27d4eb4f;
constexpr std::uint64_t kCount = 0xd6e8feb86659fd93;

// bits must lie in 1..63, as 0 would shift right by 64, which is undefined.
constexpr std::uint64_t RotateLeft(std::uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

// MurmurHash3's finaliser: every bit of the input reaches every bit of the output.
constexpr std::uint64_t Finish(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccd;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53;
    x ^= x >> 33;
    return x;
}

// Widening goes through 16 unsigned bits: -1 becomes 0xffff. Widened directly, its sign would fill
// the upper bits and overwrite the neighbours it is ORed with.
std::uint64_t Bits(std::int16_t value) { return static_cast<std::uint16_t>(value); }

}  // namespace

void RecordHash::Word(std::uint64_t word) {
    m_a = (m_a ^ word) * kLaneA;
    m_a ^= m_a >> 32;
    m_b = (RotateLeft(m_b, 23) ^ word) * kLaneB;
    m_b ^= m_b >> 29;
}

void RecordHash::Add(const LogColumns& columns, std::size_t record) {
    const auto& c = columns.channels;
    // The run time and the 28 channels, 480 bits, in eight words.
    Word(std::uint64_t{static_cast<std::uint32_t>(columns.runtime[record])} | Bits(c[0][record]) << 32 |
         Bits(c[1][record]) << 48);
    // Channels 0 and 1 went into the first word. The loop packs 2 to 25 in six words and stops at
    // 26, leaving exactly two for the last word.
    std::size_t channel = 2;
    for (; channel + 4 <= kChannelCount; channel += 4) {
        Word(Bits(c[channel][record]) | Bits(c[channel + 1][record]) << 16 | Bits(c[channel + 2][record]) << 32 |
             Bits(c[channel + 3][record]) << 48);
    }
    Word(Bits(c[channel][record]) | Bits(c[channel + 1][record]) << 16);
    ++m_count;
}

RecordDigest RecordHash::Digest() const {
    const auto count = static_cast<std::uint64_t>(m_count);
    return {Finish(m_a ^ count * kCount), Finish(m_b + count)};
}

RecordDigest DigestOf(const LogColumns& columns, std::size_t count) {
    RecordHash hash;
    for (std::size_t i = 0; i < count; ++i) hash.Add(columns, i);
    return hash.Digest();
}

}  // namespace kx470::summary
