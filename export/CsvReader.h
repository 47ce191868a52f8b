#pragma once
// Reads a log file written by WriteCsvFile back into columns.

#include <cstddef>
#include <string>
#include <variant>

#include "LogColumns.h"

namespace kx470 {

struct CsvReadError {
    std::string file;
    std::size_t line = 0;    // 1-based; 0 when the file could not be read at all
    std::size_t column = 0;  // 1-based; 0 when the whole line is wrong
    std::string what;        // the offending text, or the system's reason
    std::string message;     // a sentence for the user, naming file, line and column
};

std::variant<LogColumns, CsvReadError> ReadCsvFile(const std::string& path);

}  // namespace kx470
