// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The steps of one download and of one reset, free of any user interface, so that the window
// and the command line tool talk to the logger in exactly the same way.

#include <functional>
#include <span>
#include <vector>

#include "logfile/LogRecord.h"
#include "logger/LoggerDevice.h"

namespace kx470 {

enum class DownloadOutcome { Success, ConnectFailed, CountFailed, BlockFailed, Stopped };

// What went wrong, for messages that say more than the outcome does.
struct DownloadFailure {
    // The failed transfer; its kind is None when every transfer succeeded and the data fell
    // short (a count's reply too short, a block with too few records).
    TransferFailure transfer;
    // CountFailed: how many bytes the count's reply had.
    std::uint32_t countReplyLength = 0;
    // BlockFailed: the block that failed, from 1, of how many the count needs. A lost address
    // command counts against the block that depends on it.
    int block = 0;
    int blocks = 0;
    // BlockFailed with every transfer successful: whole records the block brought, and needed.
    int recordsReceived = 0;
    int recordsNeeded = 0;
};

struct DownloadResult {
    DownloadOutcome outcome = DownloadOutcome::ConnectFailed;
    // The logger's record count; -1 when it is not known.
    int count = -1;
    // Filled for CountFailed and BlockFailed.
    DownloadFailure failure;
    // Every record on success (size == count). Empty on failure: nothing half-read is handed
    // out.
    std::vector<LogRecord> records;
};

// Called after each block with the records read so far (capped at count) and the count.
using DownloadProgress = std::function<void(int recordsRead, int count)>;
// Takes each block's records as soon as the block has arrived (only records below the count),
// with the logger's record count. The span is valid during the call only.
using BlockSink = std::function<void(std::span<const LogRecord> records, int count)>;
// Asked between the logger's transfers; true stops the download there.
using StopRequest = std::function<bool()>;

// The exchange that opens every conversation with a connected logger: CMD_0100, then the record
// count. Returns the count, or -1 when the logger did not give it: either command failed, or
// the count's reply was too short to hold a count. replyLength, when given, receives the length
// of the count's reply (0 when it was never read); device.LastTransferFailure() tells a failed
// command from a short reply.
int ReadRecordCount(CLoggerDevice& device, std::uint32_t* replyLength = nullptr);

// Told the logger's record count as soon as it is known, before the first block is read.
using CountKnown = std::function<void(int count)>;

// Connects (closing any earlier connection), asks for the record count and reads every block,
// handing each block's records to sink. The connection stays open afterwards so that a reset
// can follow. Only one block is held in memory. The outcome's records stay empty.
DownloadResult StreamRecords(CLoggerDevice& device, const BlockSink& sink, const DownloadProgress& progress = {},
                             const StopRequest& stop = {}, const CountKnown& counted = {});

// The same, keeping every record. Throws std::bad_alloc when they do not fit in memory.
DownloadResult DownloadRecords(CLoggerDevice& device, const DownloadProgress& progress = {});

// Tells the logger to clear its storage over the connection of the last download.
// Returns false when the command failed.
bool ResetStorage(CLoggerDevice& device);

}  // namespace kx470
