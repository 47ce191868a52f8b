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

#if defined(_WIN32)
#include "logfile/WindowsFiles.h"
#endif

#include "logfile/CsvNumber.h"
#include "logfile/Descriptor.h"
#include "logfile/FileError.h"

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

// The longest line, without its LF, that may still be short enough: a byte-order mark, the
// longest line allowed and the CR before the LF. A line found longer is rejected before the
// rest of it is read.
constexpr std::size_t kMaxRawLine = kByteOrderMark.size() + kCsvMaxLineLength + 1;

// No record line is shorter than this: 29 one-digit fields, each followed by a comma or LF.
constexpr std::size_t kShortestRecordLine = 2 * kFieldCount;

// Larger blocks asked for are read this large (and the padding after them must fit).
constexpr std::size_t kMaxBlockSize = std::size_t{1} << 30;

// The columns are lengthened this many records at a time, just ahead of the records stored.
constexpr std::size_t kGrowRecords = 1024;

// One line's text without its line end. At least kReadAhead bytes can be read from end on, and
// the byte at end is never part of a number (it is the CR or LF, or a NUL of the padding).
struct Line {
    const char* begin;
    const char* end;
};

// Parses a file as its bytes come, block by block. Lines that lie complete in a block are
// parsed where they are; the start of a line that goes on in the next block is carried over,
// and only as long as it may still turn out to be short enough. Nothing depends on where the
// blocks end: every line gets the same checks in the same order as if the file came at once.
class Parser {
public:
    // expectedBytes, the file's size if known (else 0), sets the room reserved for the records.
    Parser(const std::string& name, std::size_t maxRecords, std::size_t expectedBytes)
        : m_name(name), m_maxRecords(maxRecords), m_expectedBytes(expectedBytes) {}

    // Takes the next bytes of the file, [p, end). kReadAhead bytes from each line's end on must be
    // readable up to readableEnd; lines ending closer to it are copied first. Returns false once
    // the file is known to be malformed; Finish then gives the error and no more bytes are needed.
    bool Feed(const char* p, const char* const end, const char* const readableEnd) {
        if (m_state == State::Blank) return SkipLineEnds(p, end);
        if (m_carrySize != 0) {
            // The line begun in an earlier block: its length is checked before any of it is copied.
            const std::size_t room = kMaxRawLine - m_carrySize;
            const std::size_t available = static_cast<std::size_t>(end - p);
            const auto* nl = static_cast<const char*>(std::memchr(p, '\n', std::min(available, room + 1)));
            if (nl == nullptr) {
                if (available > room) return Fail(TooLong(m_lineNumber + 1));
                Carry(p, end);
                return true;
            }
            Carry(p, nl);
            if (!TakeCarriedLine()) return false;
            p = nl + 1;
            if (m_state == State::Blank) return SkipLineEnds(p, end);
        }
        while (p != end) {
            const auto available = static_cast<std::size_t>(end - p);
            const auto* nl = static_cast<const char*>(std::memchr(p, '\n', std::min(available, kMaxRawLine + 1)));
            if (nl == nullptr) {
                if (available > kMaxRawLine) return Fail(TooLong(m_lineNumber + 1));
                Carry(p, end);
                return true;
            }
            if (static_cast<std::size_t>(readableEnd - nl) >= kReadAhead) {
                if (!TakeLine(p, nl)) return false;
            } else {
                Carry(p, nl);
                if (!TakeCarriedLine()) return false;
            }
            p = nl + 1;
            if (m_state == State::Blank) return SkipLineEnds(p, end);
        }
        return true;
    }

    // The records read so far: the first count() of columns().
    const LogColumns& columns() const { return m_columns; }
    std::size_t count() const { return m_count; }

    // At the end of the file: the last line if it has no line end, then the columns or the error.
    CsvReadResult Finish() {
        if (m_error) return std::move(*m_error);
        if (m_state == State::Header) {
            // Before the first line end, everything read is carried: here, the whole file.
            const std::string_view file(m_carry.data(), m_carrySize);
            if (file.empty() || file == kByteOrderMark) return Error(0, 0, "is empty, expected the header line");
        }
        // The last line, when it has no line end.
        if (m_carrySize != 0 && !TakeCarriedLine()) return std::move(*m_error);
        m_columns.runtime.resize(m_count);
        for (auto& channel : m_columns.channels) channel.resize(m_count);
        return std::move(m_columns);
    }

private:
    enum class State {
        Header,   // before the first line
        Records,  // after it
        Blank,    // after an empty line, which ends the records if only line ends follow it
    };

    // One complete line, [begin, end) without its LF.
    bool TakeLine(const char* begin, const char* end) {
        ++m_lineNumber;
        if (m_state != State::Records) [[unlikely]]
            return TakeHeader(begin, end);
        if (end != begin && end[-1] == '\r') --end;
        // A spreadsheet's copy appended to a file brings its byte-order mark along.
        if (std::string_view(begin, static_cast<std::size_t>(end - begin)).starts_with(kByteOrderMark)) {
            begin += kByteOrderMark.size();
        }
        const Line line{begin, end};
        if (static_cast<std::size_t>(end - begin) > kCsvMaxLineLength) return Fail(TooLong(m_lineNumber));
        if (begin == end) {
            m_state = State::Blank;
            m_blankLine = m_lineNumber;
            return true;
        }
        if (LooksLikeHeader(line)) {
            // Two downloads saved one after the other: the second one's header is skipped.
            if (auto error = CheckHeader(line)) return Fail(std::move(*error));
            return true;
        }
        if (m_count == m_maxRecords) {
            return Fail(Error(m_lineNumber, 0,
                              "more than " + std::to_string(m_maxRecords) + " records, too many for one file"));
        }
        if (m_count == m_length) Lengthen();
        if (auto error = ParseRecord(line, m_count)) return Fail(std::move(*error));
        ++m_count;
        return true;
    }

    bool TakeHeader(const char* begin, const char* end) {
        if (std::string_view(begin, static_cast<std::size_t>(end - begin)).starts_with(kByteOrderMark)) {
            begin += kByteOrderMark.size();
        }
        if (end != begin && end[-1] == '\r') --end;
        const Line line{begin, end};
        if (static_cast<std::size_t>(end - begin) > kCsvMaxLineLength) return Fail(TooLong(m_lineNumber));
        if (auto error = CheckHeader(line)) return Fail(std::move(*error));
        m_state = State::Records;
        // Room for as many records as the file could hold, or as are allowed when its size is
        // unknown (a pipe), so that the columns never move: room not yet lengthened into takes
        // address space, not memory. Only a file that grows while it is read, or a limit above
        // kCsvMaxRecords, makes them outgrow it.
        const std::size_t records = m_expectedBytes != 0 ? m_expectedBytes / kShortestRecordLine + 1 : m_maxRecords;
        Reserve(std::min({records, m_maxRecords, kCsvMaxRecords}));
        return true;
    }

    // After an empty line only line ends may follow, to the end of the file.
    bool SkipLineEnds(const char* p, const char* end) {
        if (std::all_of(p, end, [](char c) { return c == '\r' || c == '\n'; })) return true;
        return Fail(Error(m_blankLine, 0, "empty line between records"));
    }

    void Carry(const char* begin, const char* end) {
        const auto length = static_cast<std::size_t>(end - begin);
        std::memcpy(m_carry.data() + m_carrySize, begin, length);
        m_carrySize += length;
    }

    bool TakeCarriedLine() {
        std::memset(m_carry.data() + m_carrySize, 0, kReadAhead);
        const std::size_t length = m_carrySize;
        m_carrySize = 0;
        return TakeLine(m_carry.data(), m_carry.data() + length);
    }

    bool Fail(CsvReadError error) {
        m_error = std::move(error);
        return false;
    }

    CsvReadError Error(std::size_t line, std::size_t column, std::string what) const {
        CsvReadError error;
        error.file = m_name;
        error.line = line;
        error.column = column;
        if (column != 0) error.columnName = ColumnName(column - 1);
        error.what = std::move(what);
        return error;
    }

    CsvReadError TooLong(std::size_t lineNumber) const {
        return Error(lineNumber, 0, "line longer than " + std::to_string(kCsvMaxLineLength) + " bytes");
    }

    // The names are compared one by one first, so that a missing or misspelt column is named.
    std::optional<CsvReadError> CheckHeader(const Line& line) const {
        std::size_t field = 0;
        const char* p = line.begin;
        for (;; ++field) {
            const char* comma = std::find(p, line.end, ',');
            if (field < kFieldCount) {
                const std::string_view found = TrimSpaces(std::string_view(p, static_cast<std::size_t>(comma - p)));
                if (found != ColumnName(field)) {
                    return Error(m_lineNumber, field + 1,
                                 "wrong header: " + Quoted(found) + " found, \"" + std::string(ColumnName(field)) +
                                     "\" expected");
                }
            }
            if (comma == line.end) break;
            p = comma + 1;
        }
        if (field + 1 != kFieldCount) return Error(m_lineNumber, 0, "wrong header: " + FieldsFound(field + 1));
        return std::nullopt;
    }

    static bool LooksLikeHeader(const Line& line) {
        const char first = *line.begin;
        if ((first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.') return false;
        const char* comma = std::find(line.begin, line.end, ',');
        return TrimSpaces(std::string_view(line.begin, static_cast<std::size_t>(comma - line.begin))) == ColumnName(0);
    }

    // Room for records without their memory: reserve only. When the room is outgrown, each
    // column moves on its own, so that at most one column is held twice.
    void Reserve(std::size_t records) {
        m_capacity = records;
        m_columns.runtime.reserve(records);
        for (auto& channel : m_columns.channels) channel.reserve(records);
        Point();
    }

    // Makes the next kGrowRecords records storable by index (the loop then checks only m_length),
    // growing the room when it is used up.
    void Lengthen() {
        if (m_length == m_capacity) Reserve(std::min(std::max(2 * m_capacity, kGrowRecords), m_maxRecords));
        m_length = std::min(m_length + kGrowRecords, m_capacity);
        m_columns.runtime.resize(m_length);
        for (auto& channel : m_columns.channels) channel.resize(m_length);
        Point();
    }

    void Point() {
        m_runtime = m_columns.runtime.data();
        for (std::size_t c = 0; c < kChannelCount; ++c) m_channels[c] = m_columns.channels[c].data();
    }

    // The fast path: every field scanned in one pass and stored at index. Anything unexpected
    // is handed to FieldError, which looks at the line again to say what is wrong.
    std::optional<CsvReadError> ParseRecord(const Line& line, std::size_t index) {
        const char* p = line.begin;
        const auto runtime = ScanNumberQuickly<0>(p, kInt32Min, kInt32Max);
        if (runtime.status != NumberStatus::Ok || runtime.stop == line.end || *runtime.stop != ',') {
            return FieldError(line, 0, p);
        }
        m_runtime[index] = static_cast<std::int32_t>(runtime.value);
        p = runtime.stop + 1;
        for (std::size_t c = 0; c < kChannelCount; ++c) {
            const auto value = kChannels[c].hundredths ? ScanNumberQuickly<2>(p, kInt16Min, kInt16Max)
                                                       : ScanNumberQuickly<0>(p, kInt16Min, kInt16Max);
            const bool last = c + 1 == kChannelCount;
            const bool delimited = last ? value.stop == line.end : value.stop != line.end && *value.stop == ',';
            if (value.status != NumberStatus::Ok || !delimited) return FieldError(line, c + 1, p);
            m_channels[c][index] = static_cast<std::int16_t>(value.value);
            p = value.stop + 1;
        }
        return std::nullopt;
    }

    // The field count is judged before any field, so that a missing comma is reported as such
    // rather than as the run-together field it produces.
    CsvReadError FieldError(const Line& line, std::size_t field, const char* fieldBegin) const {
        const auto fields = static_cast<std::size_t>(std::count(line.begin, line.end, ',')) + 1;
        if (fields != kFieldCount) return Error(m_lineNumber, 0, FieldsFound(fields));

        const char* fieldEnd = std::find(fieldBegin, line.end, ',');
        const std::string_view text(fieldBegin, static_cast<std::size_t>(fieldEnd - fieldBegin));
        if (text.empty()) return Error(m_lineNumber, field + 1, "empty field, expected a number");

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
        return Error(m_lineNumber, field + 1, std::move(what));
    }

    const std::string& m_name;
    const std::size_t m_maxRecords;
    const std::size_t m_expectedBytes;
    State m_state = State::Header;
    std::size_t m_lineNumber = 0;  // of the last line taken
    std::size_t m_blankLine = 0;   // the empty line that may end the records
    std::optional<CsvReadError> m_error;

    LogColumns m_columns;
    std::size_t m_count = 0;     // records stored
    std::size_t m_length = 0;    // records the columns hold (stored or not yet): storable by index
    std::size_t m_capacity = 0;  // records the columns have room for
    std::int32_t* m_runtime = nullptr;
    std::array<std::int16_t*, kChannelCount> m_channels{};

    // The start of a line that goes on in the next block, or a line too close to readableEnd,
    // with room for the padding read ahead.
    std::array<char, kMaxRawLine + kReadAhead> m_carry;
    std::size_t m_carrySize = 0;
};

CsvReadError FileFailure(const std::string& path, std::string what, int errorNumber = 0) {
    CsvReadError error;
    error.file = path;
    error.what = std::move(what);
    error.errorNumber = errorNumber;
    return error;
}

CsvReadError SystemFailure(const std::string& path, const char* operation, int errorNumber) {
    return FileFailure(path, std::string(operation) + ": " + SystemErrorText(errorNumber), errorNumber);
}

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
                       std::size_t blockSize, const CsvRecordsRead& recordsRead) {
    Parser parser(nameForMessages, maxRecords, bytes.size());
    blockSize = std::max<std::size_t>(blockSize, 1);
    const char* const end = bytes.data() + bytes.size();
    for (const char* p = bytes.data(); p != end;) {
        const char* const blockEnd = p + std::min(blockSize, static_cast<std::size_t>(end - p));
        if (!parser.Feed(p, blockEnd, end)) break;
        if (recordsRead) recordsRead(parser.columns(), parser.count());
        p = blockEnd;
    }
    return parser.Finish();
}

CsvReadResult ReadCsvFile(const std::string& path, const CsvReadOptions& options) {
#if defined(_WIN32)
    // A folder cannot be opened there at all: said as reading one says it on Linux.
    const Descriptor fd(OpenToRead(path));
    if (fd.get() < 0) return SystemFailure(path, errno == EISDIR ? "cannot read" : "cannot open", errno);
#else
    // With O_NONBLOCK, opening a pipe that has no writer returns at once instead of waiting for one.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (options.refusePipes ? O_NONBLOCK : 0) |
                      (options.followLinks ? 0 : O_NOFOLLOW);
    const Descriptor fd(::open(path.c_str(), flags));
    if (fd.get() < 0) {
        const int openError = errno;
        struct stat link {};
        if (openError == ELOOP && !options.followLinks && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            return FileFailure(path, "is a symbolic link, not followed", openError);
        return SystemFailure(path, "cannot open", openError);
    }
#endif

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
#if !defined(_WIN32)
    if (options.refusePipes) {
        const int status = ::fcntl(fd.get(), F_GETFL);
        if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) < 0)
            return SystemFailure(path, "cannot read", errno);
    }
#endif

    const std::uint64_t fileBytes = regular ? static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0)) : 0;
    Parser parser(path, options.maxRecords, static_cast<std::size_t>(fileBytes));
    const std::size_t blockSize = std::clamp<std::size_t>(options.blockSize, 1, kMaxBlockSize);
    // Not value-initialised: only what read() fills is ever touched, and the padding after it.
    const std::unique_ptr<char[]> block(new char[blockSize + kReadAhead]);
    std::uint64_t bytesRead = 0;
    for (;;) {
        if (options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed)) {
            CsvReadError error = FileFailure(path, "reading was cancelled");
            error.cancelled = true;
            return error;
        }
        const ssize_t n = ::read(fd.get(), block.get(), blockSize);
        if (n < 0) {
            if (errno == EINTR) continue;
            return SystemFailure(path, "cannot read", errno);
        }
        if (n == 0) break;
        const char* const end = block.get() + n;
        std::memset(block.get() + n, 0, kReadAhead);
        const bool more = parser.Feed(block.get(), end, end + kReadAhead);
        bytesRead += static_cast<std::uint64_t>(n);
        if (options.progress) options.progress(bytesRead, fileBytes);
        if (!more) break;
    }
    return parser.Finish();
}

}  // namespace kx470
