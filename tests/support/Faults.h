// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Faults by name, for the tables of the download tests: what goes wrong, at which event of its
// kind (counted from 1 as FaultTrigger counts), on the bus's device 0 and its logger.

#include <cstddef>
#include <functional>

#include "sim/SimBus.h"
#include "sim/VirtualLogger.h"

namespace kx470::test {

using Fault = std::function<void(SimBus& bus, VirtualLogger& logger)>;

namespace faults {

inline constexpr std::uint32_t kDataReads = 16384;  // aims a bus fault at data blocks only

// The logger's own misbehaviour.
inline Fault NoReply(int n) {
    return [n](SimBus&, VirtualLogger& l) { l.InjectNoReply(FaultTrigger::Once(n)); };
}
inline Fault ShortReply(int n, std::size_t bytes) {
    return [n, bytes](SimBus&, VirtualLogger& l) { l.InjectShortReply(FaultTrigger::Once(n), bytes); };
}
inline Fault ShortData(int n, std::size_t bytes) {
    return [n, bytes](SimBus&, VirtualLogger& l) { l.InjectShortData(FaultTrigger::Once(n), bytes); };
}
inline Fault Stall(int n) {
    return [n](SimBus&, VirtualLogger& l) { l.InjectStall(FaultTrigger::Once(n)); };
}

// The bus's.
inline Fault WriteFails(int n) {
    return [n](SimBus& b, VirtualLogger&) { b.InjectWriteFailure(0, FaultTrigger::Once(n)); };
}
inline Fault DataLost(int n, UsbStatus status = USBIO_ERR_IO) {
    return
        [n, status](SimBus& b, VirtualLogger&) { b.InjectReadFailure(0, FaultTrigger::Once(n), status, kDataReads); };
}
inline Fault UnplugAt(int n) {
    return [n](SimBus& b, VirtualLogger&) { b.InjectUnplug(0, FaultTrigger::Once(n)); };
}
inline Fault Unplugged() {
    return [](SimBus& b, VirtualLogger&) { b.Unplug(0); };
}
inline Fault OpenRefused() {
    return [](SimBus& b, VirtualLogger&) { b.InjectOpenFailure(0, FaultTrigger::Always()); };
}

}  // namespace faults
}  // namespace kx470::test
