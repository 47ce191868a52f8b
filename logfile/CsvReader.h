// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads a log file back into columns: what WriteCsvFile writes, and the same file after a
// spreadsheet has saved it again (LF line ends, a UTF-8 byte-order mark, no final line end,
// numbers without their trailing zeros, header names without their leading spaces).
// Several downloads concatenated into one file read as one: a header line repeated after the
// records is skipped. Any other deviation is an error that names the file, line and column;
// a file is read completely or not at all.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "logfile/LogColumns.h"

namespace kx470 {

// Sixteen full loggers. Far beyond any real download, but a bound on the memory a file can take.
inline constexpr std::size_t kCsvMaxRecords = 16 * 65535;

// No valid line comes near this; a longer one is rejected before its fields are looked at.
inline constexpr std::size_t kCsvMaxLineLength = 4096;

// Files are read in blocks of this many bytes; lines are parsed where the block holds them.
inline constexpr std::size_t kCsvReadBlockSize = std::size_t{1} << 20;

struct CsvReadError {
    std::string file;        // as given by the caller
    std::size_t line = 0;    // 1-based; 0 when the error concerns the file as a whole
    std::size_t column = 0;  // 1-based; 0 when it concerns the whole line
    std::string columnName;  // the column's header name without spaces; empty when column is 0
    std::string what;        // what was wrong or expected, e.g. "\"12.3x\" is not a number"
    int errorNumber = 0;     // the system's error number when opening or reading failed
    bool cancelled = false;  // reading was stopped through CsvReadOptions::cancel

    // One human-readable line, e.g.
    // data.csv, line 12, column 5 (ac1 amps): "12.3x" is not a number
    std::string message() const;
};

using CsvReadResult = std::variant<LogColumns, CsvReadError>;

// How ReadCsvFile reads; the defaults suit a program that reads one file and waits for it.
struct CsvReadOptions {
    // Set (from any thread) to stop reading; the result is then an error whose what is
    // "reading was cancelled" and whose cancelled is true. Looked at before each block.
    const std::atomic<bool>* cancel = nullptr;
    // Called after each block with the bytes read so far and the file's size (0 when unknown: a pipe).
    std::function<void(std::uint64_t bytesRead, std::uint64_t fileBytes)> progress;
    // Refuse anything but a regular file, without ever blocking in open(): a pipe with no writer
    // would otherwise block opening it. The error says "is a pipe, not a file" or "is not a
    // regular file".
    bool refusePipes = false;
    // Whether a symbolic link at path is followed: a file the user named is, an entry met in a
    // folder is not ("is a symbolic link, not followed").
    bool followLinks = true;
    std::size_t blockSize = kCsvReadBlockSize;  // bytes asked for in each read; tests use small blocks
    std::size_t maxRecords = kCsvMaxRecords;    // a file with more records is an error
};

// Reads the file at path. Regular files and pipes are read (pipes unless options.refusePipes);
// a directory or a device is an error.
CsvReadResult ReadCsvFile(const std::string& path, const CsvReadOptions& options = {});

// Told after each block, on the parsing thread, of the records read so far: the first `records`
// of columns are read and stay as they are (the vectors may be longer). Should a later line be
// wrong, the result is the error all the same.
using CsvRecordsRead = std::function<void(const LogColumns& columns, std::size_t records)>;

// Parses a file's complete contents as ReadCsvFile would if it came blockSize bytes at a time.
// nameForMessages stands for the file in errors. maxRecords bounds the number of records; a
// file with more is an error. recordsRead, where given, follows the records as they are read.
CsvReadResult ParseCsv(std::string_view bytes, const std::string& nameForMessages,
                       std::size_t maxRecords = kCsvMaxRecords, std::size_t blockSize = kCsvReadBlockSize,
                       const CsvRecordsRead& recordsRead = {});

}  // namespace kx470
