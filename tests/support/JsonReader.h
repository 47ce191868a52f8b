// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A strict reader of JSON text (RFC 8259), written apart from the tool's writer, to check that
// what kx470-cli prints for scripts is one well-formed document and to look inside it. Anything
// a conforming parser would refuse throws JsonError: trailing commas, single quotes, bare
// control characters in strings, leading zeros, text after the document. Duplicate keys in an
// object are refused too: a script would see only one of them.

#include <cstddef>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kx470::test {

// Parses JSON text by recursive descent into a tree of values that tests can look up by key.
// ParseJson builds one parser for one text, and its Document call reads a single value between
// optional whitespace. Value picks the branch from the next character, and Object and Array call
// it again for what they hold. These methods share one read position, which only moves forward, so
// each must leave it just past what it consumed. The first violation throws with that position,
// and no partial tree is returned.
struct JsonError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One node of the tree. The type tells which of the other members was filled; the rest keep their
// defaults, so looking up a key in a number or an array finds nothing rather than failing.
struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string numberText;  // as written, so that 600 and 600.0 can be told apart
    std::string string;      // UTF-8, escapes resolved
    std::vector<JsonValue> array;
    std::vector<std::pair<std::string, JsonValue>> object;  // in document order

    bool IsNull() const { return type == Type::Null; }
    // Judged by spelling, not by value: 600 and -0 count as integers, 600.0 and 6e2 do not.
    bool IsInteger() const { return type == Type::Number && numberText.find_first_of(".eE") == std::string::npos; }

    // The pointer leads into this value's own storage, so it holds only while the value lives and
    // its object vector is unchanged. The same goes for the reference from At.
    const JsonValue* Find(std::string_view key) const {
        for (const auto& [name, value] : object)
            if (name == key) return &value;
        return nullptr;
    }
    // The member, or JsonError when there is none.
    const JsonValue& At(std::string_view key) const {
        const JsonValue* value = Find(key);
        if (value == nullptr) throw JsonError("no member \"" + std::string(key) + "\"");
        return *value;
    }
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const auto& member : object) keys.push_back(member.first);
        return keys;
    }
};

namespace detail {

class JsonParser {
public:
    explicit JsonParser(std::string_view text) : m_text(text) {}

    // Meant to be called once per parser, since the position is not rewound.
    JsonValue Document() {
        SkipSpace();
        JsonValue value = Value(0);
        SkipSpace();
        if (m_at != m_text.size()) Fail("text after the document");
        return value;
    }

private:
    // The offset is the byte position reached, counted from 0, which can lie just past the
    // offending character.
    [[noreturn]] void Fail(const std::string& what) const {
        throw JsonError(what + " at offset " + std::to_string(m_at));
    }
    bool AtEnd() const { return m_at >= m_text.size(); }
    // At the end this gives a NUL, which matches no token, so callers can test the next character
    // without a bounds check of their own.
    char Peek() const { return AtEnd() ? '\0' : m_text[m_at]; }
    void Expect(char c) {
        if (Peek() != c) Fail(std::string("expected '") + c + "'");
        ++m_at;
    }
    void SkipSpace() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++m_at;
    }
    // Text cut short, such as "tru", gives a shorter substring and so a mismatch. In "truex" the
    // word matches and the caller then refuses the x.
    void Word(std::string_view word) {
        if (m_text.substr(m_at, word.size()) != word) Fail("unknown literal");
        m_at += word.size();
    }

    JsonValue Value(int depth) {
        // The outermost value has depth 0, so a value inside 64 containers is still read and one
        // inside 65 is refused. This bounds the recursion, and with it the stack.
        if (depth > 64) Fail("nested too deeply");
        JsonValue value;
        switch (Peek()) {
            case '{': Object(value, depth); break;
            case '[': Array(value, depth); break;
            case '"':
                value.type = JsonValue::Type::String;
                value.string = String();
                break;
            case 't':
                Word("true");
                value.type = JsonValue::Type::Bool;
                value.boolean = true;
                break;
            case 'f':
                Word("false");
                value.type = JsonValue::Type::Bool;
                break;
            // The type is already Null by default.
            case 'n': Word("null"); break;
            // Everything else lands here, including the end of the text and a stray ']' or '}',
            // and Number refuses what does not start a number.
            default: Number(value);
        }
        return value;
    }

    void Object(JsonValue& value, int depth) {
        value.type = JsonValue::Type::Object;
        Expect('{');
        SkipSpace();
        if (Peek() == '}') {
            ++m_at;
            return;
        }
        for (;;) {
            SkipSpace();
            if (Peek() != '"') Fail("expected a key");
            std::string key = String();
            if (value.Find(key) != nullptr) Fail("duplicate key \"" + key + "\"");
            SkipSpace();
            Expect(':');
            SkipSpace();
            value.object.emplace_back(std::move(key), Value(depth + 1));
            SkipSpace();
            if (Peek() == ',') {
                // The loop then demands another key, which is what refuses the trailing comma in
                // {"a":1,}.
                ++m_at;
                continue;
            }
            Expect('}');
            return;
        }
    }

    void Array(JsonValue& value, int depth) {
        value.type = JsonValue::Type::Array;
        Expect('[');
        SkipSpace();
        if (Peek() == ']') {
            ++m_at;
            return;
        }
        for (;;) {
            SkipSpace();
            value.array.push_back(Value(depth + 1));
            SkipSpace();
            if (Peek() == ',') {
                // After a comma a value must follow: in [1,] the ']' reaches Number and fails
                // there.
                ++m_at;
                continue;
            }
            Expect(']');
            return;
        }
    }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    void Number(JsonValue& value) {
        const std::size_t start = m_at;
        if (Peek() == '-') ++m_at;
        // A leading zero ends the integer part. For 01 the number read is 0, and the caller then
        // fails on the 1.
        if (Peek() == '0') {
            ++m_at;
        } else if (IsDigit(Peek())) {
            while (IsDigit(Peek())) ++m_at;
        } else {
            Fail("expected a value");
        }
        if (Peek() == '.') {
            ++m_at;
            if (!IsDigit(Peek())) Fail("expected a digit after '.'");
            while (IsDigit(Peek())) ++m_at;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++m_at;
            if (Peek() == '+' || Peek() == '-') ++m_at;
            if (!IsDigit(Peek())) Fail("expected an exponent");
            while (IsDigit(Peek())) ++m_at;
        }
        value.type = JsonValue::Type::Number;
        value.numberText = std::string(m_text.substr(start, m_at - start));
        // The grammar was checked above, so strtod needs no end pointer. It reads from the copied
        // string because a string_view need not end in a NUL.
        value.number = std::strtod(value.numberText.c_str(), nullptr);
    }

    // Reads exactly four hex digits, in either case, most significant first: 20AC gives 0x20AC.
    // The end of the text counts as a bad digit.
    unsigned Hex4() {
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = Peek();
            unsigned digit = 0;
            if (IsDigit(c))
                digit = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = static_cast<unsigned>(c - 'A' + 10);
            else
                Fail("bad \\u escape");
            code = code * 16 + digit;
            ++m_at;
        }
        return code;
    }

    // Takes a whole code point, with surrogate pairs already joined. The lead byte carries the top
    // bits and each following byte six more: 0x20AC becomes E2 82 AC.
    static void AppendUtf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    std::string String() {
        Expect('"');
        std::string out;
        for (;;) {
            // Must come before the read below, which indexes the text directly instead of through
            // Peek.
            if (AtEnd()) Fail("unterminated string");
            const char c = m_text[m_at++];
            if (c == '"') return out;
            // The cast keeps bytes from 0x80 up, negative where char is signed, from passing as
            // control characters. They are copied unchanged, without a check that they form valid
            // UTF-8.
            if (static_cast<unsigned char>(c) < 0x20) Fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            const char e = Peek();
            ++m_at;
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned code = Hex4();
                    // A high surrogate is only half a character, so a second escape with the low
                    // half must follow at once.
                    if (code >= 0xD800 && code < 0xDC00) {
                        if (Peek() != '\\') Fail("lone surrogate");
                        ++m_at;
                        Expect('u');
                        const unsigned low = Hex4();
                        if (low < 0xDC00 || low > 0xDFFF) Fail("lone surrogate");
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    } else if (code >= 0xDC00 && code <= 0xDFFF) {
                        Fail("lone surrogate");
                    }
                    AppendUtf8(out, code);
                    break;
                }
                default: Fail("unknown escape");
            }
        }
    }

    // Only a view: the text must outlive the parser. The values built from it hold their own
    // copies.
    std::string_view m_text;
    std::size_t m_at = 0;
};

}  // namespace detail

inline JsonValue ParseJson(std::string_view text) { return detail::JsonParser(text).Document(); }

}  // namespace kx470::test
