// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A model of the logger, seen from the device side: its descriptors, its storage of 64-byte
// records, and its answers to command packets and block requests. It knows nothing of how the
// bytes travel, so the simulated bus and a usbdevfs emulation can both put it behind their
// transport: they pass standard requests (configuration, interface, clear-halt) and bulk
// transfers in, and take bulk data out.
//
// Faults that are the device's own behaviour are injected here: a reply that never comes, a
// short reply, a short data block, a stalled endpoint. Faults of the bus (refused open,
// failed transfers, unplug) belong to the transport.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "logfile/LogRecord.h"
#include "sim/FaultTrigger.h"

namespace kx470 {

struct TrafficEntry {
    enum class Direction { kOut, kIn };
    Direction direction;
    std::uint8_t endpoint;
    std::vector<std::uint8_t> bytes;
};

class VirtualLogger {
public:
    static constexpr std::uint16_t kDefaultBcdDevice = 0x0100;
    static constexpr std::uint32_t kDefaultSeed = 0x4B583437;

    explicit VirtualLogger(std::vector<LogRecord> records = {}, std::uint16_t bcdDevice = kDefaultBcdDevice);

    // Deterministic records of a plausible installation, the same on every platform: an
    // off-grid site's generator (about 230 V, 1500 rpm, with its load and one sag) and inverter
    // on the AC inputs, a 24 V battery bank charging and discharging, solar panels and loads
    // switching on and off on the DC inputs, a record every 30 run-time counts. Records of
    // one seed are the start of a longer run of the same seed.
    static std::vector<LogRecord> GenerateRecords(int count, std::uint32_t seed = kDefaultSeed);

    // Identity and layout.
    std::uint16_t BcdDevice() const { return m_bcdDevice; }
    bool IsTwoPipeLayout() const;
    std::uint8_t ReplyInEndpoint() const;
    std::uint8_t CommandOutEndpoint() const;
    std::uint8_t DataInEndpoint() const;  // the reply endpoint in the two-pipe layout
    std::vector<std::uint8_t> Endpoints() const;
    bool HasEndpoint(std::uint8_t endpoint) const;
    std::array<std::uint8_t, 18> DeviceDescriptor() const;
    std::vector<std::uint8_t> ConfigurationDescriptor() const;

    // Storage.
    const std::vector<LogRecord>& Records() const { return m_records; }
    void SetRecords(std::vector<LogRecord> records) { m_records = std::move(records); }
    std::uint32_t ReadPosition() const { return m_readPosition; }
    // What CMD_0100 answers (its meaning is the firmware's own).
    static constexpr std::uint16_t kCmd0100Reply = 0x0100;

    // Standard requests. SetInterface fails for an interface or setting the device lacks.
    void SetConfiguration(std::uint8_t value);
    std::uint8_t Configuration() const { return m_configuration; }
    bool SetInterface(std::uint8_t interfaceNumber, std::uint8_t alternateSetting);
    std::uint8_t AlternateSetting() const { return m_alternateSetting; }
    int SetInterfaceCount() const { return m_setInterfaceCount; }
    void ClearHalt(std::uint8_t endpoint);
    const std::vector<std::uint8_t>& ClearedHalts() const { return m_clearedHalts; }
    bool IsHalted(std::uint8_t endpoint) const;

    // Bulk transfers. HandleOut takes one OUT transfer; false means the endpoint is halted
    // (the host sees a stall). TakeIn hands out up to maxLen bytes of what the device has to
    // send on an IN endpoint; nullopt when it has nothing (the host's read times out) or the
    // endpoint is halted (IsHalted tells which). What is left of a longer message stays for
    // the next read.
    bool HandleOut(std::uint8_t endpoint, const std::uint8_t* data, std::size_t len);
    std::optional<std::vector<std::uint8_t>> TakeIn(std::uint8_t endpoint, std::size_t maxLen);
    // Whether TakeIn would have something to hand out; no side effects, so a transport that
    // keeps IN requests waiting can ask after every OUT transfer.
    bool HasPendingIn(std::uint8_t endpoint) const;

    // Unplug and plug in again: the records survive, everything else starts afresh.
    void PowerCycle();

    // Device faults. Each counts its own events: replies prepared, blocks prepared, or bulk
    // transfers (both directions) for a stall, which halts the endpoint of that transfer.
    void InjectNoReply(FaultTrigger when) { m_noReply = ArmedFault(when); }
    void InjectShortReply(FaultTrigger when, std::size_t length) {
        m_shortReply = ArmedFault(when);
        m_shortReplyLength = length;
    }
    void InjectShortData(FaultTrigger when, std::size_t length) {
        m_shortData = ArmedFault(when);
        m_shortDataLength = length;
    }
    void InjectStall(FaultTrigger when) { m_stall = ArmedFault(when); }
    void ClearFaults();

    // Every packet accepted from or handed to the host, in order.
    const std::vector<TrafficEntry>& Traffic() const { return m_traffic; }
    // The packets written to the command endpoint, in order.
    std::vector<std::vector<std::uint8_t>> CommandPackets() const;
    void ClearTraffic() { m_traffic.clear(); }
    // The log keeps every data block too, 16 KiB each; a long-running front end (the demo, the
    // command line tool) switches it off so that memory stays flat.
    void SetTrafficLogging(bool on) {
        m_logTraffic = on;
        if (!on) m_traffic.clear();
    }

private:
    void HandleCommand(std::uint16_t code);
    void HandleBlockRequest(std::uint8_t units);
    void QueueReply(std::uint8_t kind, std::uint16_t value);
    std::vector<std::uint8_t> BlockAt(std::uint64_t firstRecord, std::size_t bytes) const;

    std::vector<LogRecord> m_records;
    std::uint16_t m_bcdDevice;
    std::uint32_t m_readPosition = 0;

    std::uint8_t m_configuration = 0;
    std::uint8_t m_alternateSetting = 0;
    int m_setInterfaceCount = 0;
    std::vector<std::uint8_t> m_halted;
    std::vector<std::uint8_t> m_clearedHalts;
    std::map<std::uint8_t, std::deque<std::vector<std::uint8_t>>> m_pending;  // per IN endpoint

    ArmedFault m_noReply;
    ArmedFault m_shortReply;
    std::size_t m_shortReplyLength = 0;
    ArmedFault m_shortData;
    std::size_t m_shortDataLength = 0;
    ArmedFault m_stall;

    std::vector<TrafficEntry> m_traffic;
    bool m_logTraffic = true;
};

}  // namespace kx470
