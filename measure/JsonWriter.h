// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The JSON the programs write, for scripts (kx470-cli's `list --json`, `info --json`, `watch
// --json`) and for the settings kept beside a log file: strings with JSON's escapes, integers,
// numbers already written as decimal text, booleans, null, arrays, and objects whose keys come
// out in the order they were added. The bytes depend on nothing but the values, so a file
// written twice from the same settings is the same file.

#include <optional>
#include <string>
#include <string_view>

namespace kx470::measure {

// text as a JSON string, quotes included. '"', '\' and the control characters U+0000 to U+001F
// are escaped; every other byte is copied as it is, so UTF-8 text stays UTF-8.
std::string JsonString(std::string_view text);

class JsonObject {
public:
    JsonObject& String(std::string_view key, std::string_view value);
    JsonObject& Number(std::string_view key, long long value);
    JsonObject& Null(std::string_view key);
    JsonObject& Boolean(std::string_view key, bool value);
    // The value, or null when there is none.
    JsonObject& NumberOrNull(std::string_view key, const std::optional<long long>& value);
    JsonObject& StringOrNull(std::string_view key, const std::optional<std::string>& value);
    // A member whose value is JSON already, such as another object's Text() or a number
    // written as decimal text ("2.5", "-0.0125").
    JsonObject& Raw(std::string_view key, std::string_view json);

    bool Empty() const { return m_members.empty(); }

    // {"key": value, "key": value}
    std::string Text() const { return "{" + m_members + "}"; }

private:
    JsonObject& Member(std::string_view key, std::string_view json);

    std::string m_members;
};

class JsonArray {
public:
    // An element that is JSON already.
    JsonArray& Raw(std::string_view json);

    // [value, value]
    std::string Text() const { return "[" + m_elements + "]"; }

private:
    std::string m_elements;
};

}  // namespace kx470::measure
