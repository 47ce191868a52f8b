// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The little JSON kx470-cli writes for scripts (`list --json`, `info --json`, `watch --json`):
// strings with JSON's escapes, integers, booleans, null, and objects whose keys come out in the
// order they were added.

#include <optional>
#include <string>
#include <string_view>

namespace kx470::cli {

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
    // A member whose value is JSON already, such as another object's Text().
    JsonObject& Raw(std::string_view key, std::string_view json);

    // {"key": value, "key": value}
    std::string Text() const { return "{" + m_members + "}"; }

private:
    JsonObject& Member(std::string_view key, std::string_view json);

    std::string m_members;
};

}  // namespace kx470::cli
