#pragma once
// The steps of one download and of one reset, free of any user interface, so that the window
// and the command line tool talk to the logger in exactly the same way.

#include <functional>
#include <memory>

#include "LogRecord.h"
#include "LoggerDevice.h"

namespace kx470 {

enum class DownloadOutcome { Success, ConnectFailed, CountFailed, BlockFailed };

struct DownloadResult {
    DownloadOutcome outcome = DownloadOutcome::ConnectFailed;
    // The logger's record count; -1 when it is not known.
    int count = -1;
    // count + 256 records on success (the spare room takes the last block whole); only the
    // first count are the logger's records. Null on failure: nothing half-read is handed out.
    std::unique_ptr<LogRecord[]> records;
};

// Called after each block with the records read so far (capped at count) and the count.
using DownloadProgress = std::function<void(int recordsRead, int count)>;

// The exchange that opens every conversation with a connected logger: CMD_0100, then the record
// count. Returns the count, or -1 when the logger did not give it.
int ReadRecordCount(CLoggerDevice& device);

// Connects (closing any earlier connection), asks for the record count and reads every block.
// The connection stays open afterwards so that a reset can follow. Throws std::bad_alloc
// when the record array cannot be allocated.
DownloadResult DownloadRecords(CLoggerDevice& device, const DownloadProgress& progress = {});

// Tells the logger to clear its storage over the connection of the last download.
// Returns false when the command failed.
bool ResetStorage(CLoggerDevice& device);

}  // namespace kx470
