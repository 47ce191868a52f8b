// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/LoadColumns.h"

#include "logfile/CsvReader.h"

namespace kx470::view {

std::variant<LogColumns, std::string> LoadColumns(const std::string& path) {
    auto read = ReadCsvFile(path);
    if (auto* error = std::get_if<CsvReadError>(&read)) return error->message();
    return std::move(std::get<LogColumns>(read));
}

}  // namespace kx470::view
