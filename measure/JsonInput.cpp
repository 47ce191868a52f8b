// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/JsonInput.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

namespace kx470::measure {
namespace {

// Where a callback of the parser is: each open object with its keys so far, each open array
// with the index of its latest element.
class KeyTracker {
public:
    // Throws JsonMeaningError for a key an object already has.
    bool Event(nlohmann::json::parse_event_t event, const nlohmann::json& parsed) {
        using E = nlohmann::json::parse_event_t;
        switch (event) {
            case E::object_start:
            case E::array_start:
                Element();
                m_frames.push_back({event == E::array_start, {}, {}, 0});
                break;
            case E::key: {
                Frame& top = m_frames.back();
                const std::string key = parsed.get<std::string>();
                if (!top.keys.insert(key).second) throw JsonMeaningError(Path() + Join(key), "is given twice");
                top.key = key;
                break;
            }
            case E::value: Element(); break;
            case E::object_end:
            case E::array_end: m_frames.pop_back(); break;
        }
        return true;
    }

private:
    struct Frame {
        bool array;
        std::set<std::string> keys;
        std::string key;    // of an object: its latest key
        std::size_t index;  // of an array: elements so far
    };

    void Element() {
        if (!m_frames.empty() && m_frames.back().array) ++m_frames.back().index;
    }
    // The path of the innermost open value's parent ("limits.dc1-volts"), each array's latest
    // element as [i].
    std::string Path() const {
        std::string path;
        for (std::size_t i = 0; i + 1 < m_frames.size(); ++i) {
            const Frame& f = m_frames[i];
            path = f.array ? path + "[" + std::to_string(f.index - 1) + "]" : KeyPath(path, f.key);
        }
        return path;
    }
    std::string Join(const std::string& key) const { return m_frames.size() > 1 ? "." + key : key; }

    std::vector<Frame> m_frames;
};

// The length of the UTF-8 sequence at text[i] when it is a whole one, else 0.
std::size_t SequenceAt(std::string_view text, std::size_t i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = byte < 0x80             ? 1
                               : (byte & 0xE0) == 0xC0 ? 2
                               : (byte & 0xF0) == 0xE0 ? 3
                               : (byte & 0xF8) == 0xF0 ? 4
                                                       : 0;
    bool whole = length > 0 && i + length <= text.size() && !(byte >= 0x80 && byte < 0xC2);
    for (std::size_t k = 1; whole && k < length; ++k) whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    return whole ? length : 0;
}

// Text quoted from a file, with each byte that is not part of well-formed UTF-8 (or is a
// control character) written as \xNN, so that a message is always one line of UTF-8.
std::string Printable(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::size_t length = SequenceAt(text, i);
        if (length > 0 && (byte >= 0x20 && byte != 0x7F)) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
            ++i;
        }
    }
    return out;
}

// nlohmann's message after its own prefix and position: "syntax error while parsing ...".
std::string ParserReason(const char* what) {
    std::string text = what;
    const std::size_t column = text.find("column ");
    if (column != std::string::npos) {
        const std::size_t colon = text.find(": ", column);
        if (colon != std::string::npos) return Printable(text.substr(colon + 2));
    }
    const std::size_t bracket = text.find("] ");
    return Printable(bracket == std::string::npos ? text : text.substr(bracket + 2));
}

}  // namespace

std::string JsonReadError::message() const {
    std::string text = file;
    if (line > 0) text += ", line " + std::to_string(line) + ", column " + std::to_string(column);
    text += ": ";
    if (!path.empty()) text += path + ": ";
    return text + what;
}

bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = SequenceAt(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::size_t CountCharacters(std::string_view text, bool& control) {
    std::size_t count = 0;
    control = false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) ++count;
        if (byte < 0x20 || byte == 0x7F) control = true;
    }
    return count;
}

std::string KeyPath(const std::string& parent, const std::string& key) {
    return parent.empty() ? key : parent + "." + key;
}

std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = std::string("cannot read: ") + std::strerror(errno);
        return std::nullopt;
    }
    std::string bytes;
    char block[65536];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        bytes.append(block, got);
        if (bytes.size() > maxBytes) {
            std::fclose(file);
            error = "is larger than " + std::to_string(maxBytes) + " bytes";
            return std::nullopt;
        }
    }
    const bool failed = std::ferror(file) != 0;
    const int reason = errno;
    std::fclose(file);
    if (failed) {
        error = std::string("cannot read: ") + std::strerror(reason);
        return std::nullopt;
    }
    return bytes;
}

std::optional<nlohmann::json> ParseJsonDocument(std::string_view text, JsonReadError& error) {
    KeyTracker keys;
    try {
        return nlohmann::json::parse(text.begin(), text.end(),
                                     [&keys](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
                                         return keys.Event(event, parsed);
                                     });
    } catch (const nlohmann::json::parse_error& e) {
        // e.byte: the position of the last byte read, from 1.
        const std::size_t end = std::min<std::size_t>(e.byte, text.size());
        error.line = 1;
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i + 1 < end; ++i) {
            if (text[i] == '\n') {
                ++error.line;
                lineStart = i + 1;
            }
        }
        error.column = end > lineStart ? end - lineStart : 1;
        error.what = ParserReason(e.what());
    } catch (const JsonMeaningError& e) {
        error.path = e.path;
        error.what = e.what();
    }
    return std::nullopt;
}

std::optional<std::string> DecimalText(const nlohmann::json& value) {
    if (value.is_number_integer()) return value.dump();
    if (!value.is_number_float()) return std::nullopt;
    char text[64];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value.get<double>(), std::chars_format::fixed);
    if (ec != std::errc()) return std::nullopt;
    return std::string(text, end);
}

}  // namespace kx470::measure
