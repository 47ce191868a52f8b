// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/Wide.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kx470::measure {
namespace {

UnsignedWide Magnitude(Wide value) { return value < 0 ? UnsignedWide{0} - static_cast<UnsignedWide>(value) : value; }

// Digits of value, at least minDigits of them (leading zeros). A 128-bit division is many times
// a 64-bit one, and a check's JSON writes a few numbers for each of thousands of excursions: the
// wide division only while the value needs more than 64 bits.
std::string Digits(UnsignedWide value, int minDigits) {
    char buffer[48];
    char* const end = buffer + sizeof buffer;
    char* p = end;
    while (value > std::numeric_limits<std::uint64_t>::max()) {
        *--p = static_cast<char>('0' + static_cast<int>(value % 10));
        value /= 10;
    }
    auto narrow = static_cast<std::uint64_t>(value);
    do {
        *--p = static_cast<char>('0' + static_cast<int>(narrow % 10));
        narrow /= 10;
    } while (narrow != 0);
    std::string out(p, end);
    if (static_cast<int>(out.size()) < minDigits) out.insert(0, static_cast<std::size_t>(minDigits) - out.size(), '0');
    return out;
}

// value / 10^scale with exactly `scale` decimals.
std::string Fixed(bool negative, UnsignedWide magnitude, int scale) {
    std::string digits = Digits(magnitude, scale + 1);
    if (scale > 0) digits.insert(digits.size() - static_cast<std::size_t>(scale), 1, '.');
    return (negative && magnitude != 0 ? "-" : "") + digits;
}

}  // namespace

Wide PowerOfTen(int n) {
    Wide p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

std::string ExactDecimal(Wide value, int scale) {
    std::string text = Fixed(value < 0, Magnitude(value), scale);
    if (scale > 0) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

std::string RoundedDecimal(Wide numerator, Wide denominator, int decimals) {
    const UnsignedWide scaled = Magnitude(numerator) * static_cast<UnsignedWide>(PowerOfTen(decimals));
    const UnsignedWide d = static_cast<UnsignedWide>(denominator);
    // Half away from zero on the magnitude: floor((2n + d) / 2d).
    const UnsignedWide rounded = (2 * scaled + d) / (2 * d);
    return Fixed(numerator < 0, rounded, decimals);
}

}  // namespace kx470::measure
