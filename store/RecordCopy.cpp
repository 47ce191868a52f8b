// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/RecordCopy.h"

namespace kx470::store {
namespace {

// PostgreSQL's timestamps count from 2000-01-01 00:00 UTC.
constexpr std::int64_t kPostgresEpochMicros = 946'684'800'000'000;

// download_id, record, stored_at, runtime and the channels.
constexpr std::uint16_t kFields = 4 + kChannelCount;

// Shifting instead of copying memory gives big-endian bytes on any host: 0x0102 goes out as 01,
// 02. The pointer moves past what was written and nothing checks the room, so the caller sizes the
// buffer first.
void Put16(char*& at, std::uint16_t value) {
    *at++ = static_cast<char>(value >> 8);
    *at++ = static_cast<char>(value);
}
void Put32(char*& at, std::uint32_t value) {
    Put16(at, static_cast<std::uint16_t>(value >> 16));
    Put16(at, static_cast<std::uint16_t>(value));
}
void Put64(char*& at, std::uint64_t value) {
    Put32(at, static_cast<std::uint32_t>(value >> 32));
    Put32(at, static_cast<std::uint32_t>(value));
}

// Field count, then each field's length and big-endian value.
constexpr std::size_t kRowBytes = 2 + (4 + 8) + (4 + 4) + (4 + 8) + (4 + 4) + kChannelCount * (4 + 2);

}  // namespace

std::string RecordColumnName(std::size_t channel) {
    std::string name(kChannels[channel].name);
    for (char& c : name) {
        if (c == ' ') c = '_';
    }
    return name;
}

// The table name goes into the SQL as it is, so it must come already quoted. Binary rows carry no
// column names: this list has to keep the order in which AppendRecordRows writes its fields.
std::string RecordCopyStatement(const std::string& table) {
    std::string sql = "COPY " + table + " (download_id, record, stored_at, runtime";
    for (std::size_t c = 0; c < kChannelCount; ++c) sql += ", " + RecordColumnName(c);
    return sql + ") FROM STDIN (FORMAT binary)";
}

void AppendCopyHeader(std::string& out) {
    static constexpr char kSignature[] = "PGCOPY\n\377\r\n";  // and its terminating NUL
    // sizeof counts the terminating NUL, which belongs to the signature: 11 bytes, 19 with the
    // zeros below.
    out.append(kSignature, sizeof kSignature);
    out.append(8, '\0');  // no flags, no header extension
}

void AppendRecordRows(std::string& out, std::int64_t downloadId, std::int64_t storedAtMicros, const LogColumns& columns,
                      std::size_t first, std::size_t last) {
    const std::size_t start = out.size();
    // Sized once for the whole batch, so kRowBytes must match exactly what the loop writes for a
    // row. last must not be below first, or the unsigned difference wraps.
    out.resize(start + (last - first) * kRowBytes);
    char* at = out.data() + start;
    const auto storedAt = static_cast<std::uint64_t>(storedAtMicros - kPostgresEpochMicros);
    for (std::size_t i = first; i < last; ++i) {
        Put16(at, kFields);
        Put32(at, 8);
        Put64(at, static_cast<std::uint64_t>(downloadId));
        Put32(at, 4);
        // i counts from the start of the columns, not of the batch, so numbering runs on across
        // calls: first = 1000 starts at record 1001.
        Put32(at, static_cast<std::uint32_t>(i + 1));
        Put32(at, 8);
        Put64(at, storedAt);
        Put32(at, 4);
        Put32(at, static_cast<std::uint32_t>(columns.runtime[i]));
        for (std::size_t c = 0; c < kChannelCount; ++c) {
            Put32(at, 2);
            Put16(at, static_cast<std::uint16_t>(columns.channels[c][i]));
        }
    }
}

// A field count of -1 where the next row's would stand ends the data.
void AppendCopyTrailer(std::string& out) { out.append("\xff\xff", 2); }

}  // namespace kx470::store
