// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The comma-separated log file: a fixed header line and one line of 29 numbers per record,
// 8-bit ASCII with CR LF line ends.

#include <cstddef>
#include <span>
#include <string>

#include "logfile/FileError.h"
#include "logfile/LogColumns.h"
#include "logfile/LogRecord.h"
#include "logfile/ReplacingFile.h"

namespace kx470 {

// Room for the longest record line (339 bytes) and its NUL, with plenty to spare.
inline constexpr std::size_t kCsvLineBufferSize = 2048;

// The header line, CR LF included, NUL-terminated (290 bytes without the NUL).
inline constexpr const char* kCsvHeader = kCsvHeaderText.data();
inline constexpr std::size_t kCsvHeaderLength = 290;
static_assert(kCsvHeaderText.size() - 1 == kCsvHeaderLength);

// Builds the complete line of one record, CR LF included, NUL-terminated, into outstr, which
// must hold kCsvLineBufferSize bytes. Returns the line's length without the NUL.
std::size_t FormatRecordLine(const LogRecord& record, char* outstr);

// A CSV file written as the records arrive: the header when it is opened, then each record's
// line in one write. It takes the place of its path only on Commit (see ReplacingFile); until
// then an earlier file of that name stays as it was, and dropping the writer uncommitted
// leaves nothing behind. Every failure is a FileError.
class CsvFileWriter {
public:
    explicit CsvFileWriter(const std::string& path, bool mayReplace = true);
    // A new file under a name the program makes (see ReplacingFile).
    explicit CsvFileWriter(NewFileIn target);
    // Writes in place to a copy of descriptor (standard output); name is used in messages.
    CsvFileWriter(int descriptor, const std::string& name);

    void Append(std::span<const LogRecord> records);
    // Starts bringing the lines written so far to the disk, without waiting (see ReplacingFile).
    void StartWriteOut() { m_file.StartWriteOut(); }
    void Commit() { m_file.Commit(); }

    const std::string& path() const { return m_file.path(); }

private:
    void WriteHeader();

    ReplacingFile m_file;
    char m_outstr[kCsvLineBufferSize];
};

// Writes the header and a line per record to path, replacing an earlier file only once the new
// one is complete and on stable storage. Throws FileError (FileStep::Create when nothing could
// be created or another program holds the file); on any failure an existing file is untouched.
void WriteCsvFile(const std::string& path, std::span<const LogRecord> records);

}  // namespace kx470
