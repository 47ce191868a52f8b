// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads a log file back into columns: what WriteCsvFile writes, and the same file after a
// spreadsheet has saved it again (LF line ends, a UTF-8 byte-order mark, no final line end,
// numbers without their trailing zeros, header names without their leading spaces).
// Several downloads concatenated into one file read as one: a header line repeated after the
// records is skipped. Any other deviation is an error that names the file, line and column;
// a file is read completely or not at all.

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "logfile/LogColumns.h"

namespace kx470 {

// Sixteen full loggers. Far beyond any real download, but a bound on the memory a file can take.
inline constexpr std::size_t kCsvMaxRecords = 16 * 65535;

// No valid line comes near this; a longer one is rejected before its fields are looked at.
inline constexpr std::size_t kCsvMaxLineLength = 4096;

// Files are read whole into memory; anything larger is not a log file.
inline constexpr std::size_t kCsvMaxFileBytes = std::size_t{512} << 20;

struct CsvReadError {
    std::string file;        // as given by the caller
    std::size_t line = 0;    // 1-based; 0 when the error concerns the file as a whole
    std::size_t column = 0;  // 1-based; 0 when it concerns the whole line
    std::string columnName;  // the column's header name without spaces; empty when column is 0
    std::string what;        // what was wrong or expected, e.g. "\"12.3x\" is not a number"
    int errorNumber = 0;     // the system's error number when opening or reading failed

    // One human-readable line, e.g.
    // data.csv, line 12, column 5 (ac1 amps): "12.3x" is not a number
    std::string message() const;
};

using CsvReadResult = std::variant<LogColumns, CsvReadError>;

// Reads the file at path. Regular files and pipes are read; a directory or a device is an error.
CsvReadResult ReadCsvFile(const std::string& path);

// Parses a file's complete contents. nameForMessages stands for the file in errors.
// maxRecords bounds the number of records; a file with more is an error.
CsvReadResult ParseCsv(std::string_view bytes, const std::string& nameForMessages,
                       std::size_t maxRecords = kCsvMaxRecords);

}  // namespace kx470
