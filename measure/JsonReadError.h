// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Why a JSON file we read (a profile, a file's settings) was refused: where, and what.

#include <cstddef>
#include <string>

namespace kx470::measure {

struct JsonReadError {
    std::string file;        // as the user named it
    std::size_t line = 0;    // of a syntax error, from 1; 0 otherwise
    std::size_t column = 0;  // in bytes, from 1: the last byte the parser read
    std::string path;        // of an error of meaning: the key's path, "names.dc3"; else empty
    std::string what;        // "must be text", "syntax error: ..."

    // "pump.json, line 3, column 12: syntax error ...", "pump.json: names.dc3: must be text",
    // "pump.json: cannot read: No such file or directory".
    std::string message() const;
};

}  // namespace kx470::measure
