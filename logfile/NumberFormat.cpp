// SPDX-License-Identifier: GPL-3.0-or-later
#include "logfile/NumberFormat.h"

namespace kx470 {
namespace {

// Digits of an unsigned value, most significant first.
char* AppendUnsigned(char* out, std::uint32_t value) {
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) *out++ = digits[--n];
    return out;
}

}  // namespace

char* AppendDecimal(char* out, std::int32_t value) {
    // Negating in unsigned arithmetic keeps the smallest 32-bit value exact.
    std::uint32_t magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) {
        *out++ = '-';
        magnitude = 0u - magnitude;
    }
    return AppendUnsigned(out, magnitude);
}

char* AppendHundredths(char* out, std::int16_t value) {
    // A 16-bit value divided by 100.0 in double precision always prints as its exact
    // two-decimal value followed by four zeros, so integer arithmetic gives the same text.
    int magnitude = value;
    if (magnitude < 0) {
        *out++ = '-';
        magnitude = -magnitude;
    }
    out = AppendUnsigned(out, static_cast<std::uint32_t>(magnitude / 100));
    const int cents = magnitude % 100;
    out[0] = '.';
    out[1] = static_cast<char>('0' + cents / 10);
    out[2] = static_cast<char>('0' + cents % 10);
    out[3] = '0';
    out[4] = '0';
    out[5] = '0';
    out[6] = '0';
    return out + 7;
}

}  // namespace kx470
