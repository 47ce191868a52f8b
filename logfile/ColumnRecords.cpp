// SPDX-License-Identifier: GPL-3.0-or-later
#include "logfile/ColumnRecords.h"

#include <algorithm>
#include <array>

#include "logfile/CsvWriter.h"

namespace kx470 {

namespace {

// Converts between column storage and LogRecord values in both directions, with three consecutive
// channels per AC input and two per DC input. WriteCsvRange rebuilds records batch by batch
// through RecordOfColumns and hands them to CsvFileWriter; AppendToColumns goes the other way.
// Values are passed on unscaled.
static_assert(kFirstDcChannel == kFirstAcChannel + 3 * LogRecord::kAcChannels);
// With the check above, the AC triples end where the DC pairs begin and the pairs end at the last
// channel, so the index arithmetic below stays inside the array.
static_assert(kFirstDcChannel + 2 * LogRecord::kDcChannels == kChannelCount);

// Records are turned and written this many at a time, so memory stays small for any range.
constexpr std::size_t kBatch = 1024;

}  // namespace

LogRecord RecordOfColumns(const LogColumns& columns, std::size_t index) {
    // Unchecked access: index must be below the length of runtime and of every channel.
    const auto at = [&](std::size_t channel) { return columns.channels[channel][index]; };
    LogValues v;
    v.runtime = columns.runtime[index];
    v.temperature = at(kTemperatureChannel);
    v.battery = at(kBatteryChannel);
    for (std::size_t i = 0; i < v.ac.size(); ++i) {
        const std::size_t c = kFirstAcChannel + 3 * i;
        v.ac[i] = {at(c), at(c + 1), at(c + 2)};
    }
    for (std::size_t i = 0; i < v.dc.size(); ++i) {
        const std::size_t c = kFirstDcChannel + 2 * i;
        v.dc[i] = {at(c), at(c + 1)};
    }
    return LogRecord::FromValues(v);
}

// Each record adds one value to runtime and to each channel, so columns of equal length stay equal
// and an index keeps meaning one record.
void AppendToColumns(LogColumns& columns, std::span<const LogRecord> records) {
    for (const LogRecord& record : records) {
        columns.runtime.push_back(record.runtime());
        columns.channels[kTemperatureChannel].push_back(record.temperature());
        columns.channels[kBatteryChannel].push_back(record.battery());
        for (int i = 0; i < LogRecord::kAcChannels; ++i) {
            const AcChannel ac = record.ac(i);
            const std::size_t c = kFirstAcChannel + 3 * static_cast<std::size_t>(i);
            columns.channels[c].push_back(ac.volts);
            columns.channels[c + 1].push_back(ac.amps);
            columns.channels[c + 2].push_back(ac.rpm);
        }
        for (int i = 0; i < LogRecord::kDcChannels; ++i) {
            const DcChannel dc = record.dc(i);
            const std::size_t c = kFirstDcChannel + 2 * static_cast<std::size_t>(i);
            columns.channels[c].push_back(dc.volts);
            columns.channels[c + 1].push_back(dc.amps);
        }
    }
}

void WriteCsvRange(const std::string& path, const LogColumns& columns, std::size_t first, std::size_t last) {
    CsvFileWriter writer(path);
    std::array<LogRecord, kBatch> batch;
    // Records 100 to 2600 go out as batches of 1024, 1024 and 452; an empty range appends nothing
    // but still commits.
    for (std::size_t at = first; at < last;) {
        const std::size_t count = std::min(kBatch, last - at);
        for (std::size_t i = 0; i < count; ++i) batch[i] = RecordOfColumns(columns, at + i);
        writer.Append(std::span<const LogRecord>(batch.data(), count));
        at += count;
    }
    // An exception from Append skips this, leaving the new file uncommitted.
    writer.Commit();
}

}  // namespace kx470
