// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A CLoggerDevice on a simulated bus, with a sleeper that records each pause together with
// how many bus operations had happened by then (so a test can tell that the pause came after
// the command's transfers).

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "logger/LoggerDevice.h"
#include "sim/SimBus.h"
#include "sim/VirtualLogger.h"
#include "tests/support/Packets.h"

namespace kx470::test {

struct RecordedPause {
    std::chrono::milliseconds duration;
    std::size_t busEventsBefore;
};

// The one rig of the logger tests: a bus, its loggers, a device on it and a sleeper that only
// records. Built with a record count it holds one logger (device 0) with generated records.
struct LoggerRig {
    std::shared_ptr<SimBus> bus = SimBus::Create();
    std::vector<RecordedPause> pauses;
    CLoggerDevice device{bus};
    // The first logger added and, when the rig made it, the records it was given.
    std::shared_ptr<VirtualLogger> logger;
    std::vector<LogRecord> records;

    LoggerRig() {
        device.SetSleeper([this](std::chrono::milliseconds d) { pauses.push_back({d, bus->Events().size()}); });
    }
    explicit LoggerRig(int recordCount, std::uint16_t bcdDevice = 0x0100) : LoggerRig() {
        records = VirtualLogger::GenerateRecords(recordCount);
        logger = std::make_shared<VirtualLogger>(records, bcdDevice);
        bus->AddLogger(logger);
    }
    LoggerRig(const LoggerRig&) = delete;
    LoggerRig& operator=(const LoggerRig&) = delete;

    SimDeviceId AddLogger(std::uint16_t bcdDevice = 0x0100, int recordCount = 600) {
        auto added = std::make_shared<VirtualLogger>(VirtualLogger::GenerateRecords(recordCount), bcdDevice);
        if (!logger) logger = added;
        return bus->AddLogger(std::move(added));
    }
    VirtualLogger& Logger(SimDeviceId id) { return *bus->Logger(id); }

    // The devices the bus saw opened (or tried to open), in order.
    std::vector<SimDeviceId> DevicesWith(BusOp op) const {
        std::vector<SimDeviceId> out;
        for (const BusEvent& e : bus->EventsOf(op)) out.push_back(e.device);
        return out;
    }
    // The value (endpoint, alternate setting...) of each operation of one kind, in order.
    std::vector<std::uint16_t> ValuesOf(BusOp op) const {
        std::vector<std::uint16_t> out;
        for (const BusEvent& e : bus->EventsOf(op)) out.push_back(e.value);
        return out;
    }
};

// A buffer of exactly one block, as ReadBlock takes it.
inline std::span<std::byte, kBlockBytes> BlockOf(std::vector<std::uint8_t>& buffer) {
    return std::as_writable_bytes(std::span<std::uint8_t>(buffer).first<kBlockBytes>());
}

inline std::vector<std::uint8_t> Bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    return {p, p + size};
}

}  // namespace kx470::test
