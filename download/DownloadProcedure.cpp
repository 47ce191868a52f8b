#include "DownloadProcedure.h"

#include <algorithm>

namespace kx470 {

int ReadRecordCount(CLoggerDevice& device) {
    // The logger expects this command before it is asked for anything; its reply means nothing.
    device.SendCommand(CLoggerDevice::CMD_0100);
    return device.SendCommand(CLoggerDevice::CMD_GET_RECORD_COUNT);
}

DownloadResult DownloadRecords(CLoggerDevice& device, const DownloadProgress& progress) {
    DownloadResult result;
    if (!device.Connect()) {
        result.outcome = DownloadOutcome::ConnectFailed;
        return result;
    }

    const int count = ReadRecordCount(device);
    result.count = count;
    if (count < 0) {
        result.outcome = DownloadOutcome::CountFailed;
        return result;
    }

    // Room for whole blocks: a block always carries 256 records and the last one starts below
    // count. Left uninitialised on purpose; every record handed out comes from a block.
    constexpr int kPerBlock = CLoggerDevice::kRecordsPerBlock;
    std::unique_ptr<LogRecord[]> records(new LogRecord[static_cast<std::size_t>(count) + kPerBlock]);

    // The first block comes from the logger's current read position; after every block the
    // read position is set to the record that follows it.
    for (int index = 0; index < count;) {
        const int needed = std::min(kPerBlock, count - index);
        const int received = device.ReadBlock(&records[static_cast<std::size_t>(index)]);
        if (received < needed) {
            result.outcome = DownloadOutcome::BlockFailed;
            return result;
        }
        index += kPerBlock;
        device.SetReadAddress(index);
        if (progress) progress(std::min(index, count), count);
    }

    result.outcome = DownloadOutcome::Success;
    result.records = std::move(records);
    return result;
}

bool ResetStorage(CLoggerDevice& device) {
    return device.SendCommand(CLoggerDevice::CMD_RESET_STORAGE) >= 0;
}

}  // namespace kx470
