// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A logger that answers as a fuzz input says: the virtual logger on the simulated bus, behind a
// layer at the USB seam that takes an answer from the input for every bulk transfer the host
// makes (delivered, cut short, made up, never answered, failed with a status, stalled,
// unplugged; docs/FUZZING.md has the table). The layer also notes what went over the wire, for
// the checks of the fuzz target, and checks the two rules of the wire itself: a pause after
// every command, and no reset command unless one is wanted.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "sim/SimBus.h"
#include "usb/UsbBackend.h"

namespace kx470::fuzz {

// Prints what is wrong and aborts, as libFuzzer wants a fault reported.
[[noreturn]] void Fault(std::string_view what);

// A fuzz input's bytes, taken in order. Past its end Next() has nothing and the others read 0.
class FuzzBytes {
public:
    FuzzBytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::optional<std::uint8_t> Next() {
        if (m_at >= m_size) return std::nullopt;
        return m_data[m_at++];
    }
    std::uint8_t Byte() { return Next().value_or(0); }
    std::uint16_t Word() {
        const std::uint8_t low = Byte();
        return static_cast<std::uint16_t>(low | (Byte() << 8));
    }
    // The next n bytes into out, zeros once the input has run out.
    void Fill(std::uint8_t* out, std::size_t n);

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// What went over the wire, as the checks need it.
struct WireLog {
    // The latest command the host sent (its code), whether its packet went out, and whether the
    // first read after it succeeded (its reply).
    std::uint16_t command = 0;
    bool commandWritten = false;
    bool commandAnswered = false;
    bool awaitingReply = false;
    // The record count the logger gave: bytes 2 and 3 of the reply to the latest count command,
    // when the reply arrived and held them.
    std::optional<int> countSaid;
    // The latest data read (a block's length asked for) that succeeded: the bytes it brought and
    // the read position its block was asked for at. A data read that fails clears it; the checks
    // mark it used once records were taken from it.
    struct Data {
        std::vector<std::uint8_t> bytes;
        std::optional<std::uint32_t> position;
    };
    std::optional<Data> lastData;
    bool lastDataUsed = false;
    // Set by every command packet, cleared by a pause of at least the protocol's.
    bool pauseOwed = false;
    // Whether a reset command may go out: never during a download.
    bool resetAllowed = false;
};

class HostileBus final : public IUsbBackend {
public:
    // script: the answers, one (with its arguments) for each bulk transfer to the logger.
    HostileBus(std::shared_ptr<SimBus> bus, SimDeviceId logger, FuzzBytes script);
    ~HostileBus() override;

    UsbStatus ListDevices(std::uint16_t vendorId, std::vector<std::shared_ptr<IUsbListedDevice>>& out) override;

    WireLog& Wire();
    // The host's sleeper: a pause spent, costing no time.
    void Paused(std::chrono::milliseconds pause);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

}  // namespace kx470::fuzz
