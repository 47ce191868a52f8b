// A minimal reader: the header line, then 29 numbers a line. Values in hundredths are read as
// written ("%f" of value / 100) and turned back into whole hundredths.

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>

#include "CsvReader.h"

namespace kx470 {

namespace {

CsvReadError Fail(const std::string& path, std::size_t line, std::size_t column, std::string what, const std::string& why) {
    std::string message = path;
    if (line > 0) message += ", line " + std::to_string(line);
    if (column > 0) message += ", column " + std::to_string(column);
    message += ": " + why;
    if (!what.empty()) message += " (" + what + ")";
    return {path, line, column, std::move(what), std::move(message)};
}

// The whole text must be consumed, so "12a", "12 " and an empty field fail; from_chars takes no
// leading '+' either.
bool ParseInt(std::string_view text, long long lo, long long hi, long long& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end && out >= lo && out <= hi;
}

// strtod needs a terminating NUL, which a view into the middle of a line lacks, hence the copy.
bool ParseHundredths(std::string_view text, long long& out) {
    const std::string s(text);
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v)) return false;
    // Rounding rather than truncating matters: 0.29 * 100 comes out just below 29 in binary and
    // must still give 29.
    out = std::llround(v * 100.0);
    return out >= std::numeric_limits<std::int16_t>::min() && out <= std::numeric_limits<std::int16_t>::max();
}

// The file's column (0 = run time) holding each channel of kChannels.
constexpr std::size_t kColumns = 1 + kChannelCount;

}  // namespace

std::variant<LogColumns, CsvReadError> ReadCsvFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(path, 0, 0, std::strerror(errno), "Cannot open the file");
    std::string text;
    std::size_t lineNo = 0;
    LogColumns columns;
    while (std::getline(in, text)) {
        ++lineNo;
        // getline removes only the LF, and binary mode may leave the CR, which would make the last
        // number fail.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (lineNo == 1) {
            if (text.rfind("runtime,", 0) != 0) return Fail(path, 1, 0, text.substr(0, 40), "Not a log file: the header line is missing");
            continue;
        }
        // An empty line is accepted only at the very end; elsewhere it falls through and is
        // reported as too few values in column 1.
        if (text.empty() && in.peek() == std::char_traits<char>::eof()) break;
        std::size_t start = 0;
        for (std::size_t col = 0; col < kColumns; ++col) {
            const std::size_t comma = text.find(',', start);
            const bool last = col + 1 == kColumns;
            // Every field but the last must end in a comma, and the last must not. With 28 values
            // the check fails at column 28; with 30 it fails at column 29.
            if ((comma == std::string::npos) != last) {
                return Fail(path, lineNo, col + 1, "", last ? "Too many values" : "Too few values");
            }
            std::string_view field(text.data() + start, (last ? text.size() : comma) - start);
            while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
            long long v = 0;
            const bool ok = col == 0 ? ParseInt(field, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), v)
                          : kChannels[col - 1].hundredths ? ParseHundredths(field, v)
                                                          : ParseInt(field, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max(), v);
            if (!ok) return Fail(path, lineNo, col + 1, std::string(field), "Not a valid number");
            // Both casts keep the value, since the parsers have checked the range. A line that
            // fails halfway leaves the columns uneven, but then they are dropped and only the
            // error is returned.
            if (col == 0) columns.runtime.push_back(static_cast<std::int32_t>(v));
            else columns.channels[col - 1].push_back(static_cast<std::int16_t>(v));
            // After the last field comma is npos and this wraps to 0, which is harmless because
            // the loop ends there.
            start = comma + 1;
        }
    }
    // A file with only a header line is no error and gives empty columns.
    if (lineNo == 0) return Fail(path, 0, 0, "", "The file is empty");
    return columns;
}

}  // namespace kx470
