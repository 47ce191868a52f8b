// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading the JSON files of this folder through nlohmann's parser, kept inside the folder so
// that code using it never compiles the parser's header: errors with a line and a column, a key
// given twice in one object refused (a parser would keep one of them silently), a key's path in
// errors of meaning, and numbers taken as the decimals that were written.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "measure/JsonReadError.h"

namespace kx470::measure {

// The whole of a small file. On failure none, with the system's reason ("cannot read: ...")
// or "is larger than N bytes" in error.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string& error);

// One JSON document; none on a syntax error or a duplicate key, with error's line and column
// (or path, for a duplicate) and what set.
std::optional<nlohmann::json> ParseJsonDocument(std::string_view text, JsonReadError& error);

// An error of meaning, thrown by the code that walks a document and caught where the error is
// reported: the key's path and what is wrong with its value.
struct JsonMeaningError : std::runtime_error {
    JsonMeaningError(std::string keyPath, const std::string& what)
        : std::runtime_error(what), path(std::move(keyPath)) {}
    std::string path;
};

// Whether text is well-formed UTF-8.
bool IsUtf8(std::string_view text);
// The characters of UTF-8 text, and whether any is a control character.
std::size_t CountCharacters(std::string_view text, bool& control);

// "names" + "dc3" -> "names.dc3"; at the top, the key alone.
std::string KeyPath(const std::string& parent, const std::string& key);

// A number's value as the decimal it was written as ("2.5", "14.4", "-3"), recovered from the
// parser's binary value: the shortest text that reads back to it, which is the written decimal
// whenever that has at most 15 significant digits. None for anything but a number.
std::optional<std::string> DecimalText(const nlohmann::json& value);

}  // namespace kx470::measure
