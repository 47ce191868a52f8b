#pragma once
// The number scanner behind the CSV reader: exact decimal text to a scaled integer, without
// floating point and without the C library's locale (which may make "," the decimal point).
// Inline because it runs once per field of every line.

#include <cstdint>

namespace kx470::csv {

enum class NumberStatus {
    Ok,
    NotANumber,   // no digits, or not of the form [+-]digits[.digits]
    TooPrecise,   // a non-zero digit beyond the kept decimals
    OutOfRange,   // outside [min, max]
};

struct ScannedNumber {
    const char* stop;  // the first character after the number's text
    NumberStatus status;
    std::int64_t value;  // the number times 10^Decimals; valid when status is Ok
};

// Scans [+-]digits[.digits] from p, at most up to end, and stops at the first character that
// cannot continue it; the caller decides whether that character may follow a number.
// Decimals digits after the point are kept in the value ("12.3" with 2 gives 1230); any further
// decimals must be zeros, so "12.340000" is exactly 1234 and "1.234" is TooPrecise.
template <int Decimals>
inline ScannedNumber ScanNumber(const char* p, const char* end, std::int64_t min, std::int64_t max) {
    // Past this many the value is out of any range asked for; digits are still consumed so that
    // the text's form is judged before its size.
    constexpr std::uint64_t kSaturation = 1'000'000'000'000;

    bool negative = false;
    if (p != end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    std::uint64_t magnitude = 0;
    bool anyDigit = false;
    bool saturated = false;
    while (p != end && static_cast<unsigned char>(*p - '0') < 10) {
        anyDigit = true;
        if (magnitude < kSaturation) {
            magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
        } else {
            saturated = true;
        }
        ++p;
    }
    int kept = 0;
    bool finer = false;
    if (p != end && *p == '.') {
        ++p;
        while (p != end && static_cast<unsigned char>(*p - '0') < 10) {
            anyDigit = true;
            if (kept < Decimals) {
                magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
                ++kept;
            } else if (*p != '0') {
                finer = true;
            }
            ++p;
        }
    }
    for (; kept < Decimals; ++kept) magnitude *= 10;

    if (!anyDigit) return {p, NumberStatus::NotANumber, 0};
    if (finer) return {p, NumberStatus::TooPrecise, 0};
    const std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    if (saturated || value < min || value > max) return {p, NumberStatus::OutOfRange, 0};
    return {p, NumberStatus::Ok, value};
}

}  // namespace kx470::csv
