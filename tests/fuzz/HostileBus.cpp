// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fuzz/HostileBus.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "logger/ProtocolConstants.h"
#include "sim/VirtualLogger.h"

namespace kx470::fuzz {

void Fault(std::string_view what) {
    std::fprintf(stderr, "hostile device: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

void FuzzBytes::Fill(std::uint8_t* out, std::size_t n) {
    const std::size_t have = std::min(n, m_size - m_at);
    std::copy_n(m_data + m_at, have, out);
    std::fill_n(out + have, n - have, std::uint8_t{0});
    m_at += have;
}

namespace {

// An answer's high four bits. Every value not named here (0x0-0x7 and 0xF), and no answer at
// all once the input has run out, is the virtual logger's own answer.
enum class Answer : std::uint8_t {
    Faithful = 0x0,
    Short = 0x8,        // cut to the length of the next two bytes (modulo the length + 1)
    MadeUp = 0x9,       // a read: that length, its bytes from the input; a packet goes out as it is
    Nothing = 0xA,      // no answer in time: a time-out, and nothing reaches the logger or is taken
    FailsAfter = 0xB,   // the transfer is made, then fails with a status
    FailsBefore = 0xC,  // fails with a status, nothing moved
    Stall = 0xD,        // the endpoint halts (until the host clears it)
    Unplug = 0xE,       // the logger is unplugged
};

// The status of FailsAfter and FailsBefore, by the answer's low three bits.
constexpr std::array<UsbStatus, 8> kStatuses{USBIO_ERR_TIMEOUT,     USBIO_ERR_STALL,    USBIO_ERR_IO,
                                             USBIO_ERR_NO_DEVICE,   USBIO_ERR_OVERFLOW, USBIO_ERR_BUSY,
                                             USBIO_ERR_INTERRUPTED, 0xFFFFFFFFu /* one no layer names */};

Answer AnswerOf(std::uint8_t byte) {
    const int kind = byte >> 4;
    return kind < 0x8 || kind > 0xE ? Answer::Faithful : static_cast<Answer>(kind);
}

UsbStatus StatusOf(std::uint8_t byte) { return kStatuses[byte & 7u]; }

}  // namespace

struct HostileBus::State {
    std::shared_ptr<SimBus> bus;
    SimDeviceId logger;
    FuzzBytes script;
    WireLog wire;
    // The read position the latest block request reached the logger at; none once one did not.
    std::optional<std::uint32_t> blockPosition;
};

namespace {

// One open handle on a device, answering its bulk transfers from the script.
class HostileHandle final : public IUsbDevice {
public:
    HostileHandle(std::shared_ptr<HostileBus::State> state, std::shared_ptr<IUsbDevice> inner)
        : m_state(std::move(state)), m_inner(std::move(inner)) {}

    UsbStatus ReadDeviceDescriptor(UsbDeviceDescriptor& out) override { return m_inner->ReadDeviceDescriptor(out); }
    UsbStatus SelectConfiguration(std::uint8_t index) override { return m_inner->SelectConfiguration(index); }
    UsbStatus ClaimInterface(std::uint8_t number) override { return m_inner->ClaimInterface(number); }
    UsbStatus SetAlternateSetting(std::uint8_t number, std::uint8_t setting) override {
        return m_inner->SetAlternateSetting(number, setting);
    }
    UsbStatus BindEndpoint(std::uint8_t endpoint) override { return m_inner->BindEndpoint(endpoint); }
    UsbStatus ClearHalt(std::uint8_t endpoint) override { return m_inner->ClearHalt(endpoint); }

    UsbStatus BulkWrite(std::uint8_t endpoint, const std::uint8_t* data, std::uint32_t& length,
                        std::uint32_t timeoutMs) override {
        WireLog& wire = m_state->wire;
        if (wire.pauseOwed) Fault("a packet went out before the pause after the command ahead of it");
        const std::uint32_t wanted = length;
        const bool command = wanted >= 4 && data[0] == PKT_COMMAND;
        wire.awaitingReply = command;
        if (command) {
            wire.command = static_cast<std::uint16_t>(data[2] | (data[3] << 8));
            if (wire.command == CMD_RESET_STORAGE && !wire.resetAllowed) Fault("a download sent the reset command");
            if (wire.command == CMD_GET_RECORD_COUNT) wire.countSaid.reset();
            wire.pauseOwed = true;
        }
        if (wanted >= 1 && data[0] == PKT_BLOCK_REQUEST) m_state->blockPosition.reset();

        // Missing answers read as 0: the logger's own.
        const std::uint8_t byte = m_state->script.Byte();
        UsbStatus status = USBIO_ERR_SUCCESS;
        switch (AnswerOf(byte)) {
            case Answer::Short: {
                // The logger takes the first bytes and refuses the rest until the time-out.
                length = m_state->script.Word() % (wanted + 1u);
                status = Deliver(endpoint, data, length, timeoutMs);
                if (status == USBIO_ERR_SUCCESS) status = USBIO_ERR_TIMEOUT;
                break;
            }
            case Answer::Nothing:
                length = 0;
                status = USBIO_ERR_TIMEOUT;
                break;
            case Answer::FailsAfter:
                status = Deliver(endpoint, data, length, timeoutMs);
                if (status == USBIO_ERR_SUCCESS) status = StatusOf(byte);
                break;
            case Answer::FailsBefore:
                length = 0;
                status = StatusOf(byte);
                break;
            case Answer::Stall: status = Stalled([&] { return Deliver(endpoint, data, length, timeoutMs); }); break;
            case Answer::Unplug:
                m_state->bus->Unplug(m_state->logger);
                status = Deliver(endpoint, data, length, timeoutMs);
                break;
            case Answer::Faithful:
            case Answer::MadeUp: status = Deliver(endpoint, data, length, timeoutMs); break;
        }
        if (command) wire.commandWritten = status == USBIO_ERR_SUCCESS;
        return status;
    }

    UsbStatus BulkRead(std::uint8_t endpoint, std::uint8_t* data, std::uint32_t& length,
                       std::uint32_t timeoutMs) override {
        const std::uint32_t wanted = length;
        const std::uint8_t byte = m_state->script.Byte();
        UsbStatus status = USBIO_ERR_SUCCESS;
        switch (AnswerOf(byte)) {
            case Answer::Short: {
                const std::uint32_t cut = m_state->script.Word() % (wanted + 1u);
                status = m_inner->BulkRead(endpoint, data, length, timeoutMs);
                length = std::min(length, cut);
                break;
            }
            case Answer::MadeUp:
                // What the logger had to send stays where it is, for a later read.
                length = m_state->script.Word() % (wanted + 1u);
                m_state->script.Fill(data, length);
                break;
            case Answer::Nothing:
                length = 0;
                status = USBIO_ERR_TIMEOUT;
                break;
            case Answer::FailsAfter:
                status = m_inner->BulkRead(endpoint, data, length, timeoutMs);
                if (status == USBIO_ERR_SUCCESS) status = StatusOf(byte);
                break;
            case Answer::FailsBefore:
                length = 0;
                status = StatusOf(byte);
                break;
            case Answer::Stall:
                status = Stalled([&] { return m_inner->BulkRead(endpoint, data, length, timeoutMs); });
                break;
            case Answer::Unplug:
                m_state->bus->Unplug(m_state->logger);
                status = m_inner->BulkRead(endpoint, data, length, timeoutMs);
                break;
            case Answer::Faithful: status = m_inner->BulkRead(endpoint, data, length, timeoutMs); break;
        }
        NoteRead(wanted, data, length, status);
        return status;
    }

private:
    VirtualLogger& Logger() const { return *m_state->bus->Logger(m_state->logger); }

    // The transfer with the logger's stall armed for it: the endpoint halts. A transfer the bus
    // refuses before it reaches the logger leaves no stall armed for a later one.
    template <typename Transfer>
    UsbStatus Stalled(Transfer transfer) {
        Logger().InjectStall(FaultTrigger::Once(1));
        const UsbStatus status = transfer();
        Logger().ClearFaults();
        return status;
    }

    UsbStatus Deliver(std::uint8_t endpoint, const std::uint8_t* data, std::uint32_t& length, std::uint32_t timeoutMs) {
        const UsbStatus status = m_inner->BulkWrite(endpoint, data, length, timeoutMs);
        // The virtual logger acts on a packet of at least 4 bytes on its command endpoint.
        if (status == USBIO_ERR_SUCCESS && length >= 4 && data[0] == PKT_BLOCK_REQUEST &&
            endpoint == Logger().CommandOutEndpoint())
            m_state->blockPosition = Logger().ReadPosition();
        return status;
    }

    void NoteRead(std::uint32_t wanted, const std::uint8_t* data, std::uint32_t length, UsbStatus status) {
        WireLog& wire = m_state->wire;
        const bool ok = status == USBIO_ERR_SUCCESS;
        const std::uint32_t moved = std::min(length, wanted);
        if (wire.awaitingReply) {
            wire.awaitingReply = false;
            wire.commandAnswered = ok;
            if (ok && wire.command == CMD_GET_RECORD_COUNT && moved >= 4) wire.countSaid = data[2] | (data[3] << 8);
        }
        if (wanted != kBlockBytes) return;
        wire.lastDataUsed = false;
        if (ok)
            wire.lastData = WireLog::Data{{data, data + moved}, m_state->blockPosition};
        else
            wire.lastData.reset();
    }

    std::shared_ptr<HostileBus::State> m_state;
    std::shared_ptr<IUsbDevice> m_inner;
};

// A listed device whose open handle answers from the script.
class HostileListedDevice final : public IUsbListedDevice {
public:
    HostileListedDevice(std::shared_ptr<HostileBus::State> state, std::shared_ptr<IUsbListedDevice> inner)
        : m_state(std::move(state)), m_inner(std::move(inner)) {}

    UsbStatus PeekDeviceDescriptor(UsbDeviceDescriptor& out) const override {
        return m_inner->PeekDeviceDescriptor(out);
    }
    UsbDeviceLocation Location() const override { return m_inner->Location(); }
    UsbStatus Open(std::shared_ptr<IUsbDevice>& out) override {
        std::shared_ptr<IUsbDevice> inner;
        const UsbStatus status = m_inner->Open(inner);
        if (status == USBIO_ERR_SUCCESS) out = std::make_shared<HostileHandle>(m_state, std::move(inner));
        return status;
    }

private:
    std::shared_ptr<HostileBus::State> m_state;
    std::shared_ptr<IUsbListedDevice> m_inner;
};

}  // namespace

HostileBus::HostileBus(std::shared_ptr<SimBus> bus, SimDeviceId logger, FuzzBytes script)
    : m_state(std::make_shared<State>(State{std::move(bus), logger, script, {}, {}})) {}

HostileBus::~HostileBus() = default;

UsbStatus HostileBus::ListDevices(std::uint16_t vendorId, std::vector<std::shared_ptr<IUsbListedDevice>>& out) {
    std::vector<std::shared_ptr<IUsbListedDevice>> listed;
    const UsbStatus status = m_state->bus->ListDevices(vendorId, listed);
    out.clear();
    for (auto& device : listed) out.push_back(std::make_shared<HostileListedDevice>(m_state, std::move(device)));
    return status;
}

WireLog& HostileBus::Wire() { return m_state->wire; }

void HostileBus::Paused(std::chrono::milliseconds pause) {
    if (pause >= kCommandPause) m_state->wire.pauseOwed = false;
}

}  // namespace kx470::fuzz
