// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a CSV file of given records must hold, built independently of the writer (the header
// typed out, each line through snprintf in the C locale), and a file's bytes to compare it to.

#include <clocale>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "logfile/LogRecord.h"
#include "tests/support/ReferenceCsvLine.h"

namespace kx470::test {

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The header line, typed out independently of the product, spaces after some commas included.
inline constexpr char kExpectedCsvHeader[] =
    "runtime,temperature,battery,ac1 volts, ac1 amps, ac1 rpm, ac2 volts, ac2 amps, ac2 rpm,dc1 volts, "
    "dc1 amps,dc2 volts, dc2 amps,dc3 volts, dc3 amps,dc4 volts, dc4 amps,dc5 volts, dc5 amps,dc6 volts, "
    "dc6 amps,dc7 volts, dc7 amps,dc8 volts, dc8 amps,dc9 volts, dc9 amps,dc10 volts, dc10 amps\r\n";

// The first count records of records as the file must hold them.
inline std::string ExpectedCsv(const std::vector<LogRecord>& records, int count) {
    // A QApplication adopts the user's locale; the reference needs the C library's classic one.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "C");
    std::string csv = kExpectedCsvHeader;
    for (int i = 0; i < count; ++i) csv += reference::LineWithSnprintf(records[static_cast<std::size_t>(i)]);
    std::setlocale(LC_NUMERIC, saved.c_str());
    return csv;
}

inline std::string ExpectedCsv(const std::vector<LogRecord>& records) {
    return ExpectedCsv(records, static_cast<int>(records.size()));
}

}  // namespace kx470::test
