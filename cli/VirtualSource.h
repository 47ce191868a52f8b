// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the records of a virtual logger come from: generated, or the raw 64-byte records of a
// file (as a logger stores them).

#include <string>
#include <variant>
#include <vector>

#include "logfile/LogRecord.h"

namespace kx470::cli {

struct LoadError {
    std::string message;
};

// Reads FILE as back-to-back 64-byte records. A size that is not a multiple of 64, or more
// than 65535 records, is an error, as is a file that cannot be read (with the system's reason)
// and anything that is not a regular file (a directory, a device such as /dev/zero, a pipe).
std::variant<std::vector<LogRecord>, LoadError> LoadRawRecords(const std::string& path);

}  // namespace kx470::cli
