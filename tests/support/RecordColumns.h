// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where each of a record's values lands among LogColumns' channels, written out from the file
// format independently of the reader: temperature, battery, the two AC channels (volts, amps,
// rpm), then the ten DC channels (volts, amps).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "logfile/LogColumns.h"
#include "logfile/LogRecord.h"

namespace kx470::test {

inline std::int16_t ChannelValue(const LogRecord& r, std::size_t channel) {
    if (channel == 0) return r.temperature();
    if (channel == 1) return r.battery();
    if (channel < 8) {
        const AcChannel ac = r.ac(static_cast<int>((channel - 2) / 3));
        const std::size_t which = (channel - 2) % 3;
        return which == 0 ? ac.volts : which == 1 ? ac.amps : ac.rpm;
    }
    const DcChannel dc = r.dc(static_cast<int>((channel - 8) / 2));
    return (channel - 8) % 2 == 0 ? dc.volts : dc.amps;
}

inline LogColumns ColumnsOf(const std::vector<LogRecord>& records) {
    LogColumns columns;
    for (const LogRecord& r : records) {
        columns.runtime.push_back(r.runtime());
        for (std::size_t c = 0; c < kChannelCount; ++c) columns.channels[c].push_back(ChannelValue(r, c));
    }
    return columns;
}

// Empty when the columns are equal, else where they first differ, so that a failure shows one
// value instead of two vectors of a thousand.
inline std::string ColumnsDifference(const LogColumns& actual, const LogColumns& expected) {
    if (actual.size() != expected.size()) {
        return std::to_string(actual.size()) + " records read, " + std::to_string(expected.size()) + " expected";
    }
    for (std::size_t c = 0; c < kChannelCount; ++c) {
        if (actual.channels[c].size() != expected.size()) {
            return std::string(kChannels[c].name) + " has " + std::to_string(actual.channels[c].size()) + " values";
        }
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string record = "record " + std::to_string(i) + " ";
        if (actual.runtime[i] != expected.runtime[i]) {
            return record + "runtime: " + std::to_string(actual.runtime[i]) + ", expected " +
                   std::to_string(expected.runtime[i]);
        }
        for (std::size_t c = 0; c < kChannelCount; ++c) {
            if (actual.channels[c][i] != expected.channels[c][i]) {
                return record + std::string(kChannels[c].name) + ": " + std::to_string(actual.channels[c][i]) +
                       ", expected " + std::to_string(expected.channels[c][i]);
            }
        }
    }
    return "";
}

}  // namespace kx470::test
