// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fuzz/ReferenceReader.h"

#include <optional>
#include <string>

namespace kx470::fuzz {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct TextLine {
    std::string_view text;  // without its line end
    std::size_t next;       // where the line after it starts
};

// Lines end in LF or CR LF. The last line may have no line end, or only the CR of one.
std::vector<TextLine> SplitLines(std::string_view bytes) {
    std::vector<TextLine> lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t lf = bytes.find('\n', at);
        const std::size_t end = lf == std::string_view::npos ? bytes.size() : lf;
        std::string_view text = bytes.substr(at, end - at);
        if (text.ends_with('\r')) text.remove_suffix(1);
        at = lf == std::string_view::npos ? bytes.size() : lf + 1;
        lines.push_back({text, at});
    }
    return lines;
}

std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t comma = line.find(',');
        fields.push_back(line.substr(0, comma));
        if (comma == std::string_view::npos) return fields;
        line.remove_prefix(comma + 1);
    }
}

std::string_view TrimSpaces(std::string_view s) {
    while (s.starts_with(' ')) s.remove_prefix(1);
    while (s.ends_with(' ')) s.remove_suffix(1);
    return s;
}

bool IsHeader(std::string_view line) {
    const std::vector<std::string_view> fields = SplitFields(line);
    if (fields.size() != kReferenceFieldCount) return false;
    for (std::size_t i = 0; i < kReferenceFieldCount; ++i) {
        if (TrimSpaces(fields[i]) != kReferenceNames[i]) return false;
    }
    return true;
}

// Run time and rpm are whole numbers; everything else is kept in hundredths.
int KeptDecimals(std::size_t field) { return field == 0 || kReferenceNames[field].ends_with(" rpm") ? 0 : 2; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// [+-]digits[.digits] with a digit somewhere, the value times 10^decimals; any digit beyond the
// kept decimals must be a zero, and the value must lie in [min, max].
std::optional<std::int64_t> ParseNumber(std::string_view text, int decimals, std::int64_t min, std::int64_t max) {
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    std::string whole, fraction;
    while (at < text.size() && IsDigit(text[at])) whole += text[at++];
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && IsDigit(text[at])) fraction += text[at++];
    }
    if (at != text.size() || (whole.empty() && fraction.empty())) return std::nullopt;

    while (fraction.size() < static_cast<std::size_t>(decimals)) fraction += '0';
    if (fraction.find_first_not_of('0', static_cast<std::size_t>(decimals)) != std::string::npos) return std::nullopt;
    std::string digits = whole + fraction.substr(0, static_cast<std::size_t>(decimals));
    digits.erase(0, digits.find_first_not_of('0'));  // all of it when only zeros
    if (digits.size() > 12) return std::nullopt;     // far outside any 32-bit range
    std::int64_t value = 0;
    for (const char d : digits) value = value * 10 + (d - '0');
    if (negative) value = -value;
    if (value < min || value > max) return std::nullopt;
    return value;
}

std::optional<std::array<std::int64_t, kReferenceFieldCount>> ParseRecord(std::string_view line) {
    const std::vector<std::string_view> fields = SplitFields(line);
    if (fields.size() != kReferenceFieldCount) return std::nullopt;
    std::array<std::int64_t, kReferenceFieldCount> values{};
    for (std::size_t i = 0; i < kReferenceFieldCount; ++i) {
        const std::int64_t min = i == 0 ? INT32_MIN : INT16_MIN;
        const std::int64_t max = i == 0 ? INT32_MAX : INT16_MAX;
        const std::optional<std::int64_t> value = ParseNumber(fields[i], KeptDecimals(i), min, max);
        if (!value) return std::nullopt;
        values[i] = *value;
    }
    return values;
}

bool OnlyLineEnds(std::string_view rest) { return rest.find_first_not_of("\r\n") == std::string_view::npos; }

ReferenceResult Reject(std::size_t line) { return {false, line, {}}; }

}  // namespace

ReferenceResult ReadReference(std::string_view bytes, std::size_t maxRecords) {
    if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
    if (bytes.empty()) return Reject(0);

    const std::vector<TextLine> lines = SplitLines(bytes);
    if (lines[0].text.size() > kReferenceMaxLineLength || !IsHeader(lines[0].text)) return Reject(1);

    ReferenceResult result{true, 0, {}};
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::size_t lineNumber = i + 1;
        std::string_view text = lines[i].text;
        // A byte-order mark at the start of any later line is passed over.
        if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
        if (text.size() > kReferenceMaxLineLength) return Reject(lineNumber);

        // Another download's header, with or without its own byte-order mark, is skipped.
        if (IsHeader(text)) continue;

        // Blank lines only at the very end: from the first one on, nothing but line ends.
        if (text.empty()) {
            if (OnlyLineEnds(bytes.substr(lines[i].next))) break;
            return Reject(lineNumber);
        }

        if (result.records.size() == maxRecords) return Reject(lineNumber);
        const auto record = ParseRecord(text);
        if (!record) return Reject(lineNumber);
        result.records.push_back(*record);
    }
    return result;
}

}  // namespace kx470::fuzz
