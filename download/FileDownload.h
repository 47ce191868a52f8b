// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A download streamed into a CSV file as its blocks arrive, as every front end that writes a
// file does it: each block's lines are written in the pause that follows the block, so that
// writing costs the download no time, and only one block is held.

#include <chrono>
#include <functional>
#include <optional>
#include <span>

#include "download/DownloadProcedure.h"
#include "logfile/CsvWriter.h"

namespace kx470 {

// Spends the rest of a pause once the block's lines are written: pause is the whole pause,
// deadline when it ends.
using PauseRest = std::function<void(std::chrono::milliseconds pause, std::chrono::steady_clock::time_point deadline)>;

// Given the records whose lines were just handed to the file, block by block.
using RecordsWritten = std::function<void(std::span<const LogRecord> records)>;

struct FileDownloadResult {
    // Stopped when stop said so or the file could not be written.
    DownloadResult download;
    // The first failure to write the file; no block is read after it.
    std::optional<FileError> writeError;
};

// Streams every record of the logger into writer, which it leaves uncommitted. stop is asked
// between the logger's transfers. rest spends the pauses; without it they are slept, cut short
// by stop. The device keeps a sleeper that pauses the same way, without writing, for what
// follows (a reset). written, when given, sees each block's records once their lines are
// written, within the same pause, so that what it does with them costs the download no time
// either.
FileDownloadResult StreamRecordsToFile(CLoggerDevice& device, CsvFileWriter& writer, const StopRequest& stop,
                                       const PauseRest& rest = {}, const DownloadProgress& progress = {},
                                       const CountKnown& counted = {}, const RecordsWritten& written = {});

}  // namespace kx470
