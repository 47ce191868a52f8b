// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file's columns turned back into records, so that records read from a log file are written
// again by the very writer the download uses: a range of a downloaded file gives the very lines
// of that file. And records turned into columns, as the reader reads their lines back, for a
// program that measures a download's records while it writes them.

#include <cstddef>
#include <span>
#include <string>

#include "logfile/LogColumns.h"
#include "logfile/LogRecord.h"

namespace kx470 {

// Record `index` of the columns as the logger would have sent it. The record's header bytes are
// not in a log file; they are left zero.
LogRecord RecordOfColumns(const LogColumns& columns, std::size_t index);

// Appends records to columns, each value as ReadCsvFile gives it from the record's line.
void AppendToColumns(LogColumns& columns, std::span<const LogRecord> records);

// Writes the header and the lines of records [first, last) of the columns to path through
// CsvFileWriter, so an earlier file of that name stays as it was until the new one is whole.
// Needs first <= last <= columns.size(). Throws FileError.
void WriteCsvRange(const std::string& path, const LogColumns& columns, std::size_t first, std::size_t last);

}  // namespace kx470
