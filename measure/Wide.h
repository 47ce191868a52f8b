// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A 128-bit integer for sums that a long file can carry past 64 bits (a full logger's run time
// differences times ten-thousandths of a watt), and exact decimal text of such a value. GCC and
// Clang have the type on every 64-bit target, the Windows cross compiler included. Used inside
// this folder only (IntegralSums keeps such sums, so Integrals.h holds the type too).

#include <cstdint>
#include <string>

namespace kx470::measure {

__extension__ typedef __int128 Wide;
__extension__ typedef unsigned __int128 UnsignedWide;

// value / 10^scale with every decimal, trailing zeros after the point dropped ("2.5", "-3",
// "0.000000001").
std::string ExactDecimal(Wide value, int scale);

// numerator / denominator rounded half away from zero to `decimals` decimals, all of them
// written ("1.24", "-0.50", "0.00": no sign on a value that rounds to zero). denominator > 0.
std::string RoundedDecimal(Wide numerator, Wide denominator, int decimals);

// 10^n for 0 <= n <= 30.
Wide PowerOfTen(int n);

}  // namespace kx470::measure
