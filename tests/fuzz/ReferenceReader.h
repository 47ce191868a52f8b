// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A second reader of the log file, written from the file's rules (logfile/README.md) as plainly
// as they can be put: the file split into lines first, every line into fields, every number
// into its digits. Slow and proud of it; the fuzz target compares the real reader against it.
// It shares nothing with the real reader but the rules: the header names and the limit are
// typed out here again.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kx470::fuzz {

inline constexpr std::size_t kReferenceFieldCount = 29;

// Column names as the header holds them (spaces trimmed), in the file's order.
inline constexpr std::array<std::string_view, kReferenceFieldCount> kReferenceNames{
    "runtime",  "temperature", "battery",  "ac1 volts",  "ac1 amps",  "ac1 rpm",   "ac2 volts", "ac2 amps",
    "ac2 rpm",  "dc1 volts",   "dc1 amps", "dc2 volts",  "dc2 amps",  "dc3 volts", "dc3 amps",  "dc4 volts",
    "dc4 amps", "dc5 volts",   "dc5 amps", "dc6 volts",  "dc6 amps",  "dc7 volts", "dc7 amps",  "dc8 volts",
    "dc8 amps", "dc9 volts",   "dc9 amps", "dc10 volts", "dc10 amps",
};

// The longest line, not counting its line end or a byte-order mark before it.
inline constexpr std::size_t kReferenceMaxLineLength = 4096;

struct ReferenceResult {
    bool accepted = false;
    std::size_t errorLine = 0;  // when rejected: the first line in error, 1-based; 0 for the whole file
    // When accepted: every record's 29 values as stored (hundredths for the scaled columns).
    std::vector<std::array<std::int64_t, kReferenceFieldCount>> records;
};

ReferenceResult ReadReference(std::string_view bytes, std::size_t maxRecords);

}  // namespace kx470::fuzz
