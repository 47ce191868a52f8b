// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/DownloadProcedure.h"

#include <algorithm>
#include <array>

namespace kx470 {
namespace {
// A block's records go to the logger link as raw bytes; they must be exactly one block.
static_assert(kBlockBytes == kRecordsPerBlock * LogRecord::kSize, "a block is 256 records of LogRecord::kSize bytes");
// A reply carries its value in bytes 2 and 3; anything shorter cannot hold a count.
constexpr std::uint32_t kCountReplyMinimum = 4;
}  // namespace

int ReadRecordCount(CLoggerDevice& device, std::uint32_t* replyLengthOut) {
    if (replyLengthOut != nullptr) *replyLengthOut = 0;
    // The logger expects this command before it is asked for anything, and it puts the read
    // position back to the first record: without it, the first block would come from wherever
    // an earlier conversation left off. Its reply's value means nothing.
    if (device.SendCommand(CMD_0100) < 0) return -1;
    std::uint32_t replyLength = 0;
    const int count = device.SendCommand(CMD_GET_RECORD_COUNT, &replyLength);
    if (replyLengthOut != nullptr) *replyLengthOut = replyLength;
    // A short reply would read as a smaller count, and the records beyond it would be lost
    // to a reset.
    if (count < 0 || replyLength < kCountReplyMinimum) return -1;
    return count;
}

DownloadResult StreamRecords(CLoggerDevice& device, const BlockSink& sink, const DownloadProgress& progress,
                             const StopRequest& stop, const CountKnown& counted) {
    DownloadResult result;
    const auto stopped = [&] { return stop && stop(); };
    if (!device.Connect()) {
        result.outcome = DownloadOutcome::ConnectFailed;
        return result;
    }
    if (stopped()) {
        result.outcome = DownloadOutcome::Stopped;
        return result;
    }

    const int count = ReadRecordCount(device, &result.failure.countReplyLength);
    result.count = count;
    if (count < 0) {
        result.outcome = stopped() ? DownloadOutcome::Stopped : DownloadOutcome::CountFailed;
        result.failure.transfer = device.LastTransferFailure();
        return result;
    }
    if (counted) counted(count);

    // A block always carries 256 records; only those below count are the logger's.
    constexpr int kPerBlock = kRecordsPerBlock;
    std::array<LogRecord, kPerBlock> block;
    const auto blockFailed = [&](int index, int received, int needed) {
        result.outcome = DownloadOutcome::BlockFailed;
        result.failure.transfer = device.LastTransferFailure();
        result.failure.block = index / kPerBlock + 1;
        result.failure.blocks = (count + kPerBlock - 1) / kPerBlock;
        result.failure.recordsReceived = std::max(received, 0);
        result.failure.recordsNeeded = needed;
    };

    // The first block comes from the read position CMD_0100 set; after every block the read
    // position is set to the record that follows it.
    for (int index = 0; index < count;) {
        if (stopped()) {
            result.outcome = DownloadOutcome::Stopped;
            return result;
        }
        const int needed = std::min(kPerBlock, count - index);
        const int received = device.ReadBlock(std::as_writable_bytes(std::span(block)));
        if (received < needed) {
            if (stopped())
                result.outcome = DownloadOutcome::Stopped;
            else
                blockFailed(index, received, needed);
            return result;
        }
        sink(std::span<const LogRecord>(block.data(), static_cast<std::size_t>(needed)), count);
        index += kPerBlock;
        // The address is sent after the last block too, as the logger has always seen it; a
        // lost address command matters only when a block still depends on it, which would
        // otherwise come from the wrong place.
        const bool addressSet = device.SetReadAddress(index);
        if (stopped()) {
            result.outcome = DownloadOutcome::Stopped;
            return result;
        }
        if (!addressSet && index < count) {
            blockFailed(index, 0, std::min(kPerBlock, count - index));
            return result;
        }
        if (progress) progress(std::min(index, count), count);
    }

    result.outcome = DownloadOutcome::Success;
    return result;
}

DownloadResult DownloadRecords(CLoggerDevice& device, const DownloadProgress& progress) {
    std::vector<LogRecord> records;
    DownloadResult result = StreamRecords(
        device,
        [&](std::span<const LogRecord> block, int count) {
            if (records.empty()) records.reserve(static_cast<std::size_t>(count));
            records.insert(records.end(), block.begin(), block.end());
        },
        progress);
    if (result.outcome == DownloadOutcome::Success) result.records = std::move(records);
    return result;
}

bool ResetStorage(CLoggerDevice& device) { return device.SendCommand(CMD_RESET_STORAGE) >= 0; }

}  // namespace kx470
