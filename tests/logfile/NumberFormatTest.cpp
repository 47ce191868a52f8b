// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <string>

#include "logfile/NumberFormat.h"
#include "tests/support/ReferenceCsvLine.h"

namespace kx470 {
namespace {

// Compares AppendHundredths and AppendDecimal with what printf writes for the same values. Two
// wrappers turn the output into strings; the functions' return value bounds the text, so no
// terminating NUL is needed.
std::string Hundredths(std::int16_t v) {
    char buf[32];
    return std::string(buf, AppendHundredths(buf, v));
}

std::string Decimal(std::int32_t v) {
    char buf[32];
    return std::string(buf, AppendDecimal(buf, v));
}

TEST(NumberFormat, HundredthsMatchCLocalePrintfForEvery16BitValue) {
    // printf takes its decimal point from this locale category, so the expected texts hold only in
    // the "C" locale. The null argument queries without changing anything.
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    // The counter is an int because a 16-bit one could never pass INT16_MAX, and the loop would
    // not end.
    for (int v = INT16_MIN; v <= INT16_MAX; ++v) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%f", reference::Scaled(static_cast<std::int16_t>(v)));
        ASSERT_EQ(Hundredths(static_cast<std::int16_t>(v)), expected) << "value " << v;
    }
}

TEST(NumberFormat, HundredthsOfTheNamedValues) {
    const struct {
        std::int16_t value;
        const char* text;
    } cases[] = {
        {0, "0.000000"},         {5, "0.050000"},     {-1, "-0.010000"}, {1234, "12.340000"}, {32767, "327.670000"},
        {-32768, "-327.680000"}, {-100, "-1.000000"}, {100, "1.000000"}, {-99, "-0.990000"},
    };
    for (const auto& c : cases) EXPECT_EQ(Hundredths(c.value), c.text) << c.value;
}

TEST(NumberFormat, DecimalMatchesCLocalePrintf) {
    // INT32_MIN has no positive counterpart in 32 bits, so it can't simply be negated.
    const std::int32_t values[] = {
        0,     1,     -1,     9,          10,        -10,       32767,         -32768,
        65535, 99999, 100000, 1234567890, INT32_MAX, INT32_MIN, INT32_MIN + 1, INT32_MAX - 1};
    for (const std::int32_t v : values) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%d", v);
        EXPECT_EQ(Decimal(v), expected);
    }
}

}  // namespace
}  // namespace kx470
