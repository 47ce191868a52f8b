// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The number scanner behind the CSV reader: exact decimal text to a scaled integer, without
// floating point and without the C library's locale (which may make "," the decimal point).
// Inline because it runs once per field of every line.

#include <bit>
#include <cstdint>
#include <cstring>

namespace kx470::csv {

enum class NumberStatus {
    Ok,
    NotANumber,  // no digits, or not of the form [+-]digits[.digits]
    TooPrecise,  // a non-zero digit beyond the kept decimals
    OutOfRange,  // outside [min, max]
};

struct ScannedNumber {
    const char* stop;  // the first character after the number's text
    NumberStatus status;
    std::int64_t value;  // the number times 10^Decimals; valid when status is Ok
};

inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Scans [+-]digits[.digits] from p and stops at the first character that cannot continue it;
// the caller decides whether that character may follow a number. There is no end pointer, to
// keep the loops short: the text must be followed by some other character (the reader's lines
// always end in one), which the scan never passes.
// Decimals digits after the point are kept in the value ("12.3" with 2 gives 1230); any further
// decimals must be zeros, so "12.340000" is exactly 1234 and "1.234" is TooPrecise.
template <int Decimals>
inline ScannedNumber ScanNumber(const char* p, std::int64_t min, std::int64_t max) {
    // More significant digits than this are out of any range asked for. The value may wrap
    // (unsigned, so defined) while they are consumed; it is not used then.
    constexpr long kMaxSignificant = 12;

    const bool negative = *p == '-';
    if (negative || *p == '+') ++p;
    const char* const digits = p;
    while (*p == '0') ++p;
    const char* const significant = p;
    std::uint64_t magnitude = 0;
    while (IsDigit(*p)) {
        magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
        ++p;
    }
    const bool saturated = p - significant > kMaxSignificant;
    bool anyDigit = p != digits;
    int kept = 0;
    bool finer = false;
    if (*p == '.') {
        const char* const fraction = ++p;
        for (; kept < Decimals && IsDigit(*p); ++kept, ++p)
            magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
        while (*p == '0') ++p;
        if (IsDigit(*p)) {
            finer = true;
            while (IsDigit(*p)) ++p;
        }
        anyDigit = anyDigit || p != fraction;
    }
    for (; kept < Decimals; ++kept) magnitude *= 10;

    if (!anyDigit) return {p, NumberStatus::NotANumber, 0};
    if (finer) return {p, NumberStatus::TooPrecise, 0};
    if (saturated) return {p, NumberStatus::OutOfRange, 0};  // before the wrapped value is negated
    const std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    if (value < min || value > max) return {p, NumberStatus::OutOfRange, 0};
    return {p, NumberStatus::Ok, value};
}

// The common forms ("12.340000", "-5", "12.3", "1500") eight bytes at a time: digit runs are
// found and converted without a branch per character, which matters because random values
// give runs of random length. Anything else (a leading '+',
// ".5", eight or more digits in a row, a value out of range, text that is no number) goes to
// ScanNumber, which alone defines what is accepted; this only gets there sooner.
// Besides ScanNumber's terminator, 8 bytes must be readable from the end of the text on.
namespace swar {

inline std::uint64_t Load8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

constexpr std::uint64_t kOnes = 0x0101010101010101;

// How many of the 8 bytes, from the first on, are ASCII digits. A byte below '0' borrows and one
// above '9' carries into its high bit; either only disturbs the bytes after it.
inline int LeadingDigits(std::uint64_t chunk) {
    const std::uint64_t nonDigit = ((chunk + 0x46 * kOnes) | (chunk - 0x30 * kOnes) | chunk) & (0x80 * kOnes);
    return nonDigit == 0 ? 8 : std::countr_zero(nonDigit) / 8;
}

// The value of the first n (1..7) bytes of chunk, all digits, the first the most significant.
inline std::uint64_t DigitsValue(std::uint64_t chunk, int n) {
    std::uint64_t v = ((chunk - 0x30 * kOnes) << (8 * (8 - n)));  // the digits at the top, zeros below
    v = v * 10 + (v >> 8);
    return (((v & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
            (((v >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
           32;
}

}  // namespace swar

template <int Decimals>
inline ScannedNumber ScanNumberQuickly(const char* p, std::int64_t min, std::int64_t max) {
    static_assert(Decimals >= 0 && Decimals <= 2);
    if constexpr (std::endian::native != std::endian::little) return ScanNumber<Decimals>(p, min, max);
    const char* const start = p;
    const bool negative = *p == '-';
    p += negative;
    const std::uint64_t whole = swar::Load8(p);
    const int n = swar::LeadingDigits(whole);
    if (n == 0 || n == 8) return ScanNumber<Decimals>(start, min, max);
    std::uint64_t magnitude = swar::DigitsValue(whole, n);
    p += n;
    if (*p == '.') {
        ++p;
        const std::uint64_t fraction = swar::Load8(p);
        const int m = swar::LeadingDigits(fraction);
        if (m < Decimals || m == 8) return ScanNumber<Decimals>(start, min, max);
        // The digits after the kept ones must all be zeros.
        const std::uint64_t rest = (fraction ^ (0x30 * swar::kOnes)) >> (8 * Decimals);
        const std::uint64_t restMask = m == Decimals ? 0 : (~std::uint64_t{0} >> (64 - 8 * (m - Decimals)));
        if ((rest & restMask) != 0) return ScanNumber<Decimals>(start, min, max);
        for (int i = 0; i < Decimals; ++i) magnitude = magnitude * 10 + static_cast<unsigned>(p[i] - '0');
        p += m;
    } else {
        for (int i = 0; i < Decimals; ++i) magnitude *= 10;
    }
    const std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    if (value < min || value > max) return ScanNumber<Decimals>(start, min, max);
    return {p, NumberStatus::Ok, value};
}

}  // namespace kx470::csv
