// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/Wide.h"

#include <algorithm>

namespace kx470::measure {
namespace {

UnsignedWide Magnitude(Wide value) { return value < 0 ? UnsignedWide{0} - static_cast<UnsignedWide>(value) : value; }

// Digits of value, at least minDigits of them (leading zeros).
std::string Digits(UnsignedWide value, int minDigits) {
    std::string out;
    do {
        out += static_cast<char>('0' + static_cast<int>(value % 10));
        value /= 10;
    } while (value != 0);
    while (static_cast<int>(out.size()) < minDigits) out += '0';
    std::reverse(out.begin(), out.end());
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
