#pragma once
// The comma-separated log file: a fixed header line and one line of 29 numbers per record,
// 8-bit ASCII with CR LF line ends.

#include <cstddef>
#include <string>

#include "FileError.h"
#include "LogRecord.h"

namespace kx470 {

// Room for the longest record line (339 bytes) and its NUL, with plenty to spare.
inline constexpr std::size_t kCsvLineBufferSize = 2048;

// The header line, CR LF included (290 bytes).
extern const char kCsvHeader[];
inline constexpr std::size_t kCsvHeaderLength = 290;

// Builds the complete line of one record, CR LF included, NUL-terminated, into outstr, which
// must hold kCsvLineBufferSize bytes. Returns the line's length without the NUL.
std::size_t FormatRecordLine(const LogRecord& record, char* outstr);

// Creates path (or empties it when it exists) and writes the header and records 0..count-1.
// The file is flushed to stable storage before this returns true.
// Returns false, having written nothing, when the file cannot be created or is held by another
// writer. Throws FileError when a write, the flush or the close fails; the file is closed as the
// error passes and the lines already written stay.
bool WriteCsvFile(const std::string& path, const LogRecord* records, int count);

}  // namespace kx470
