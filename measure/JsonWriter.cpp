// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/JsonWriter.h"

namespace kx470::measure {

// Builds JSON as plain text, with no document tree in between. An object or array holds only what
// goes inside its brackets, already joined by commas, and Text() puts the brackets on. The typed
// calls turn their value into JSON text and go through Member, which escapes the key and returns
// the object so that calls can be chained. Raw text is inserted unchecked, so the caller must pass
// valid JSON, and a key added twice appears twice.
std::string JsonString(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    // Runs of bytes that need no escape are copied whole.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && c != '"' && c != '\\') continue;
        // Writes the pending run before the escape. For a"b this copies a, moves the run's start
        // to index 2, and the append after the loop copies b.
        out.append(text, plain, i - plain);
        plain = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0x0F];
                }
        }
    }
    // When the text ends in an escaped byte, plain equals the size and this adds nothing.
    out.append(text, plain, text.size() - plain);
    out += '"';
    return out;
}

JsonObject& JsonObject::Member(std::string_view key, std::string_view json) {
    if (!m_members.empty()) m_members += ", ";
    m_members += JsonString(key);
    m_members += ": ";
    m_members += json;
    return *this;
}

JsonObject& JsonObject::String(std::string_view key, std::string_view value) { return Member(key, JsonString(value)); }
JsonObject& JsonObject::Number(std::string_view key, long long value) { return Member(key, std::to_string(value)); }
JsonObject& JsonObject::Null(std::string_view key) { return Member(key, "null"); }
JsonObject& JsonObject::Boolean(std::string_view key, bool value) { return Member(key, value ? "true" : "false"); }
JsonObject& JsonObject::Raw(std::string_view key, std::string_view json) { return Member(key, json); }

JsonArray& JsonArray::Raw(std::string_view json) {
    if (!m_elements.empty()) m_elements += ", ";
    m_elements += json;
    return *this;
}

JsonObject& JsonObject::NumberOrNull(std::string_view key, const std::optional<long long>& value) {
    return value ? Number(key, *value) : Null(key);
}

JsonObject& JsonObject::StringOrNull(std::string_view key, const std::optional<std::string>& value) {
    return value ? String(key, *value) : Null(key);
}

}  // namespace kx470::measure
