// SPDX-License-Identifier: GPL-3.0-or-later
#include "logfile/CsvReader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "logfile/CsvNumber.h"

namespace kx470 {
namespace {

using csv::NumberStatus;
using csv::ScanNumber;
using csv::ScanNumberQuickly;

constexpr std::size_t kFieldCount = 1 + kChannelCount;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

constexpr std::int64_t kInt16Min = -32768, kInt16Max = 32767;
constexpr std::int64_t kInt32Min = -2147483648LL, kInt32Max = 2147483647;

std::string_view ColumnName(std::size_t field) { return field == 0 ? kRuntimeColumn : kChannels[field - 1].name; }

bool IsHundredths(std::size_t field) { return field != 0 && kChannels[field - 1].hundredths; }

std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// A field as the message shows it: quoted, every byte printable, and cut short when long, so
// that a binary file or a runaway line still gives one readable line.
std::string Quoted(std::string_view text) {
    constexpr std::size_t kShown = 40;
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    if (text.size() > kShown) out += "...";
    out += '"';
    return out;
}

std::string FieldsFound(std::size_t found) {
    return std::to_string(found) + (found == 1 ? " field" : " fields") + " found, " + std::to_string(kFieldCount) +
           " expected";
}

// Bytes that may be read past a line's end by the number scanner's eight-byte loads.
constexpr std::size_t kReadAhead = 8;

// One line of the buffer: its text without the line end, and where the next line starts.
// At least kReadAhead bytes can be read from end on, and the byte at end is never part of a
// number: lines close to the end of the buffer are copied into a spare buffer padded with NULs.
struct Line {
    const char* begin;
    const char* end;
    const char* next;
};

Line LineAt(const char* p, const char* bufferEnd, std::string& spare) {
    const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(bufferEnd - p));
    const char* const next = nl ? static_cast<const char*>(nl) + 1 : bufferEnd;
    const char* end = nl ? static_cast<const char*>(nl) : bufferEnd;
    if (end != p && end[-1] == '\r') --end;
    if (static_cast<std::size_t>(bufferEnd - end) > kReadAhead) return {p, end, next};
    spare.assign(p, end);
    const std::size_t length = spare.size();
    spare.append(kReadAhead, '\0');
    return {spare.data(), spare.data() + length, next};
}

class Parser {
public:
    Parser(const std::string& name, std::size_t maxRecords) : m_name(name), m_maxRecords(maxRecords) {}

    CsvReadResult Parse(std::string_view bytes) {
        const char* p = bytes.data();
        const char* const end = p + bytes.size();
        if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) p += kByteOrderMark.size();
        if (p == end) return Error(0, 0, "is empty, expected the header line");

        std::size_t lineNumber = 1;
        Line line = LineAt(p, end, m_spare);
        if (auto error = CheckLength(line, lineNumber)) return *error;
        if (auto error = CheckHeader(line, lineNumber)) return *error;
        p = line.next;

        // The loop stores by index and grows the columns only when they are full. No line
        // WriteCsvFile writes is shorter than kShortestLine, so its files never need to grow;
        // a spreadsheet's shortened numbers may take one or two doublings.
        constexpr std::size_t kShortestLine = 241;
        Reserve(std::min(static_cast<std::size_t>(end - p) / kShortestLine + 1, m_maxRecords));

        std::size_t count = 0;
        for (; p != end; p = line.next) {
            ++lineNumber;
            line = LineAt(p, end, m_spare);
            // A spreadsheet's copy appended to a file brings its byte-order mark along.
            if (std::string_view(line.begin, static_cast<std::size_t>(line.end - line.begin))
                    .starts_with(kByteOrderMark)) {
                line.begin += kByteOrderMark.size();
            }
            if (auto error = CheckLength(line, lineNumber)) return *error;
            if (line.begin == line.end) {
                if (OnlyLineEnds(line.next, end)) break;
                return Error(lineNumber, 0, "empty line between records");
            }
            if (LooksLikeHeader(line)) {
                // Two downloads saved one after the other: the second one's header is skipped.
                if (auto error = CheckHeader(line, lineNumber)) return *error;
                continue;
            }
            if (count == m_maxRecords) {
                return Error(lineNumber, 0,
                             "more than " + std::to_string(m_maxRecords) + " records, too many for one file");
            }
            if (count == m_capacity) Reserve(std::min(2 * m_capacity, m_maxRecords));
            if (auto error = ParseRecord(line, lineNumber, count)) return *error;
            ++count;
        }

        m_columns.runtime.resize(count);
        for (auto& channel : m_columns.channels) channel.resize(count);
        return std::move(m_columns);
    }

private:
    CsvReadError Error(std::size_t line, std::size_t column, std::string what) const {
        CsvReadError error;
        error.file = m_name;
        error.line = line;
        error.column = column;
        if (column != 0) error.columnName = ColumnName(column - 1);
        error.what = std::move(what);
        return error;
    }

    std::optional<CsvReadError> CheckLength(const Line& line, std::size_t lineNumber) const {
        if (static_cast<std::size_t>(line.end - line.begin) <= kCsvMaxLineLength) return std::nullopt;
        return Error(lineNumber, 0, "line longer than " + std::to_string(kCsvMaxLineLength) + " bytes");
    }

    // The names are compared one by one first, so that a missing or misspelt column is named.
    std::optional<CsvReadError> CheckHeader(const Line& line, std::size_t lineNumber) const {
        std::size_t field = 0;
        const char* p = line.begin;
        for (;; ++field) {
            const char* comma = std::find(p, line.end, ',');
            if (field < kFieldCount) {
                const std::string_view found = TrimSpaces(std::string_view(p, static_cast<std::size_t>(comma - p)));
                if (found != ColumnName(field)) {
                    return Error(lineNumber, field + 1,
                                 "wrong header: " + Quoted(found) + " found, \"" + std::string(ColumnName(field)) +
                                     "\" expected");
                }
            }
            if (comma == line.end) break;
            p = comma + 1;
        }
        if (field + 1 != kFieldCount) return Error(lineNumber, 0, "wrong header: " + FieldsFound(field + 1));
        return std::nullopt;
    }

    static bool LooksLikeHeader(const Line& line) {
        const char first = *line.begin;
        if ((first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.') return false;
        const char* comma = std::find(line.begin, line.end, ',');
        return TrimSpaces(std::string_view(line.begin, static_cast<std::size_t>(comma - line.begin))) == ColumnName(0);
    }

    static bool OnlyLineEnds(const char* p, const char* end) {
        return std::all_of(p, end, [](char c) { return c == '\r' || c == '\n'; });
    }

    void Reserve(std::size_t records) {
        m_capacity = records;
        m_columns.runtime.resize(records);
        m_runtime = m_columns.runtime.data();
        for (std::size_t c = 0; c < kChannelCount; ++c) {
            m_columns.channels[c].resize(records);
            m_channels[c] = m_columns.channels[c].data();
        }
    }

    // The fast path: every field scanned in one pass and stored at index. Anything unexpected
    // is handed to FieldError, which looks at the line again to say what is wrong.
    std::optional<CsvReadError> ParseRecord(const Line& line, std::size_t lineNumber, std::size_t index) {
        const char* p = line.begin;
        const auto runtime = ScanNumberQuickly<0>(p, kInt32Min, kInt32Max);
        if (runtime.status != NumberStatus::Ok || runtime.stop == line.end || *runtime.stop != ',') {
            return FieldError(line, lineNumber, 0, p);
        }
        m_runtime[index] = static_cast<std::int32_t>(runtime.value);
        p = runtime.stop + 1;
        for (std::size_t c = 0; c < kChannelCount; ++c) {
            const auto value = kChannels[c].hundredths ? ScanNumberQuickly<2>(p, kInt16Min, kInt16Max)
                                                       : ScanNumberQuickly<0>(p, kInt16Min, kInt16Max);
            const bool last = c + 1 == kChannelCount;
            const bool delimited = last ? value.stop == line.end : value.stop != line.end && *value.stop == ',';
            if (value.status != NumberStatus::Ok || !delimited) return FieldError(line, lineNumber, c + 1, p);
            m_channels[c][index] = static_cast<std::int16_t>(value.value);
            p = value.stop + 1;
        }
        return std::nullopt;
    }

    // The field count is judged before any field, so that a missing comma is reported as such
    // rather than as the run-together field it produces.
    CsvReadError FieldError(const Line& line, std::size_t lineNumber, std::size_t field, const char* fieldBegin) const {
        const auto fields = static_cast<std::size_t>(std::count(line.begin, line.end, ',')) + 1;
        if (fields != kFieldCount) return Error(lineNumber, 0, FieldsFound(fields));

        const char* fieldEnd = std::find(fieldBegin, line.end, ',');
        const std::string_view text(fieldBegin, static_cast<std::size_t>(fieldEnd - fieldBegin));
        if (text.empty()) return Error(lineNumber, field + 1, "empty field, expected a number");

        const bool hundredths = IsHundredths(field);
        const std::int64_t min = field == 0 ? kInt32Min : kInt16Min;
        const std::int64_t max = field == 0 ? kInt32Max : kInt16Max;
        const auto scanned = hundredths ? ScanNumber<2>(fieldBegin, min, max) : ScanNumber<0>(fieldBegin, min, max);
        std::string what = Quoted(text);
        if (scanned.status == NumberStatus::NotANumber || scanned.stop != fieldEnd) {
            what += " is not a number";
        } else if (scanned.status == NumberStatus::TooPrecise) {
            what += hundredths ? " has more precision than hundredths (0.01)" : " is not a whole number";
        } else if (hundredths) {
            what += " is outside -327.68..327.67";
        } else {
            what += " is outside " + std::to_string(min) + ".." + std::to_string(max);
        }
        return Error(lineNumber, field + 1, std::move(what));
    }

    const std::string& m_name;
    const std::size_t m_maxRecords;
    LogColumns m_columns;
    std::size_t m_capacity = 0;  // records the columns have room for
    std::int32_t* m_runtime = nullptr;
    std::array<std::int16_t*, kChannelCount> m_channels{};
    std::string m_spare;  // the last line when it has no line end
};

}  // namespace

std::string CsvReadError::message() const {
    std::string text = file;
    if (line != 0) text += ", line " + std::to_string(line);
    if (column != 0) text += ", column " + std::to_string(column) + " (" + columnName + ")";
    text += ": ";
    text += what;
    return text;
}

CsvReadResult ParseCsv(std::string_view bytes, const std::string& nameForMessages, std::size_t maxRecords,
                       std::size_t /*blockSize*/) {
    return Parser(nameForMessages, maxRecords).Parse(bytes);
}

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

CsvReadError FileFailure(const std::string& path, std::string what, int errorNumber = 0) {
    CsvReadError error;
    error.file = path;
    error.what = std::move(what);
    error.errorNumber = errorNumber;
    return error;
}

CsvReadError SystemFailure(const std::string& path, const char* operation, int errorNumber) {
    return FileFailure(path, std::string(operation) + ": " + std::strerror(errorNumber), errorNumber);
}

constexpr std::size_t kMaxFileBytes = std::size_t{512} << 20;

}  // namespace

CsvReadResult ReadCsvFile(const std::string& path, const CsvReadOptions& options) {
    // With O_NONBLOCK, opening a pipe that has no writer returns at once instead of waiting for one.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (options.refusePipes ? O_NONBLOCK : 0);
    const Descriptor fd(::open(path.c_str(), flags));
    if (fd.get() < 0) return SystemFailure(path, "cannot open", errno);

    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return SystemFailure(path, "cannot read", errno);
    // A directory opens without complaint; say so in the system's words instead of leaving it
    // to whatever the first read reports.
    if (S_ISDIR(st.st_mode)) return SystemFailure(path, "cannot read", EISDIR);
    const bool regular = S_ISREG(st.st_mode);
    if (options.refusePipes && !regular) {
        return FileFailure(path, S_ISFIFO(st.st_mode) ? "is a pipe, not a file" : "is not a regular file");
    }
    // A device such as /dev/zero would never end; only files and pipes hold a finished log.
    if (!regular && !S_ISFIFO(st.st_mode)) return FileFailure(path, "is neither a regular file nor a pipe");
    if (options.refusePipes) {
        const int status = ::fcntl(fd.get(), F_GETFL);
        if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) < 0)
            return SystemFailure(path, "cannot read", errno);
    }

    const std::uint64_t fileBytes = regular ? static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0)) : 0;
    const std::size_t blockSize = std::max<std::size_t>(options.blockSize, 1);
    std::string bytes;
    for (;;) {
        if (options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed)) {
            CsvReadError error = FileFailure(path, "reading was cancelled");
            error.cancelled = true;
            return error;
        }
        const std::size_t before = bytes.size();
        bytes.resize(before + blockSize);
        const ssize_t n = ::read(fd.get(), bytes.data() + before, blockSize);
        if (n < 0) {
            bytes.resize(before);
            if (errno == EINTR) continue;
            return SystemFailure(path, "cannot read", errno);
        }
        bytes.resize(before + static_cast<std::size_t>(n));
        if (n == 0) break;
        if (bytes.size() > kMaxFileBytes) {
            return FileFailure(path, "is larger than " + std::to_string(kMaxFileBytes >> 20) +
                                         " MiB, too large for a log file");
        }
        if (options.progress) options.progress(bytes.size(), fileBytes);
    }
    return Parser(path, options.maxRecords).Parse(bytes);
}

}  // namespace kx470
