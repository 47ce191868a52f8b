// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Locale-free number formatting for the CSV file. A GUI toolkit switches the C library to the
// user's locale at start, after which printf("%f") may print a decimal comma; the file must
// always use ".". These functions write exactly what C-locale printf would, without any locale.

#include <cstdint>

namespace kx470 {

// Writes value as "%d" would and returns the position after the last character. No NUL.
char* AppendDecimal(char* out, std::int32_t value);

// Writes value / 100.0 as "%f" would (for example 1234 -> "12.340000", -1 -> "-0.010000") and
// returns the position after the last character. No NUL.
char* AppendHundredths(char* out, std::int16_t value);

}  // namespace kx470
