// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/FileDownload.h"

#include <algorithm>
#include <array>
#include <span>

#include "logger/PreciseSleep.h"

namespace kx470 {

namespace {

using Clock = std::chrono::steady_clock;

// The rest of a pause that ends at deadline: rest, or a sleep that stop may cut short.
void RestUntil(std::chrono::milliseconds pause, Clock::time_point deadline, const StopRequest& stop,
               const PauseRest& rest) {
    if (rest) {
        rest(pause, deadline);
    } else if (!(stop && stop())) {
        SleepUntil(deadline, stop);
    }
}

// The pause without writing.
CLoggerDevice::Sleeper PlainPause(const StopRequest& stop, const PauseRest& rest) {
    return [stop, rest](std::chrono::milliseconds pause) { RestUntil(pause, Clock::now() + pause, stop, rest); };
}

}  // namespace

FileDownloadResult StreamRecordsToFile(CLoggerDevice& device, CsvFileWriter& writer, const StopRequest& stop,
                                       const PauseRest& rest, const DownloadProgress& progress,
                                       const CountKnown& counted, const RecordsWritten& written) {
    FileDownloadResult result;
    std::array<LogRecord, kRecordsPerBlock> pending;
    std::size_t pendingCount = 0;
    const auto flush = [&] {
        if (pendingCount == 0) return;
        try {
            if (!result.writeError) {
                const std::span<const LogRecord> block(pending.data(), pendingCount);
                writer.Append(block);
                // On its way to the disk while the logger's pauses pass, so that the final
                // flush has only the last block left to wait for.
                writer.StartWriteOut();
                if (written) written(block);
            }
        } catch (const FileError& e) {
            result.writeError = e;
        }
        pendingCount = 0;
    };
    const StopRequest stopRequested = [&] { return result.writeError.has_value() || (stop && stop()); };
    device.SetStopRequest(stopRequested);
    // The pause starts when the logger's command went out: the lines are written within it, not
    // after it.
    device.SetSleeper([&](std::chrono::milliseconds length) {
        const Clock::time_point deadline = Clock::now() + length;
        flush();
        RestUntil(length, deadline, stopRequested, rest);
    });

    result.download = StreamRecords(
        device,
        [&](std::span<const LogRecord> block, int) {
            std::copy(block.begin(), block.end(), pending.begin());
            pendingCount = block.size();
        },
        progress, stopRequested, counted);
    flush();

    // What follows (a reset) pauses and stops as the download did, with nothing left to write.
    device.SetStopRequest(stop);
    device.SetSleeper(PlainPause(stop, rest));
    return result;
}

}  // namespace kx470
