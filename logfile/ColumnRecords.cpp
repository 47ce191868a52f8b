// SPDX-License-Identifier: GPL-3.0-or-later
#include "logfile/ColumnRecords.h"

#include <algorithm>
#include <array>

#include "logfile/CsvWriter.h"

namespace kx470 {

namespace {

// Where each record field lies among the columns, in kChannels' order.
constexpr std::size_t kTemperature = 0;
constexpr std::size_t kBattery = 1;
constexpr std::size_t kFirstAc = 2;                                      // volts, amps, rpm for each AC channel
constexpr std::size_t kFirstDc = kFirstAc + 3 * LogRecord::kAcChannels;  // volts, amps for each DC channel
static_assert(kFirstDc + 2 * LogRecord::kDcChannels == kChannelCount);

// Records are turned and written this many at a time, so memory stays small for any range.
constexpr std::size_t kBatch = 1024;

}  // namespace

LogRecord RecordOfColumns(const LogColumns& columns, std::size_t index) {
    const auto at = [&](std::size_t channel) { return columns.channels[channel][index]; };
    LogValues v;
    v.runtime = columns.runtime[index];
    v.temperature = at(kTemperature);
    v.battery = at(kBattery);
    for (std::size_t i = 0; i < v.ac.size(); ++i) {
        const std::size_t c = kFirstAc + 3 * i;
        v.ac[i] = {at(c), at(c + 1), at(c + 2)};
    }
    for (std::size_t i = 0; i < v.dc.size(); ++i) {
        const std::size_t c = kFirstDc + 2 * i;
        v.dc[i] = {at(c), at(c + 1)};
    }
    return LogRecord::FromValues(v);
}

void WriteCsvRange(const std::string& path, const LogColumns& columns, std::size_t first, std::size_t last) {
    CsvFileWriter writer(path);
    std::array<LogRecord, kBatch> batch;
    for (std::size_t at = first; at < last;) {
        const std::size_t count = std::min(kBatch, last - at);
        for (std::size_t i = 0; i < count; ++i) batch[i] = RecordOfColumns(columns, at + i);
        writer.Append(std::span<const LogRecord>(batch.data(), count));
        at += count;
    }
    writer.Commit();
}

}  // namespace kx470
