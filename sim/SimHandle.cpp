// SPDX-License-Identifier: GPL-3.0-or-later
// An open handle on a simulated device: the bus faults, then the device model.

#include "sim/SimHandle.h"

#include <algorithm>
#include <utility>

namespace kx470 {

namespace {
// Carries out USB calls on an open handle against a simulated device and records their outcomes in
// the bus's event log. Calls first check that the plug-in the handle was opened on is still
// present; injected faults, the handle's claims and the logger's state then decide the result. The
// order of these checks settles which error a caller sees and which fault counts the call.
// Transfers need a configuration selected first, then interface 0 claimed. Claims belong to the
// handle, while the configuration lives in the logger.
constexpr std::uint8_t kDirectionIn = 0x80;
}

SimHandle::SimHandle(std::shared_ptr<SimBus> bus, std::shared_ptr<SimBus::Attachment> attachment)
    : m_bus(std::move(bus)), m_attachment(std::move(attachment)) {}

// Runs when the last owner lets go, so shared opens log a single close. It is logged even if the
// device was unplugged meanwhile.
SimHandle::~SimHandle() { m_bus->Log(m_attachment->device, BusOp::kClose, 0, USBIO_ERR_SUCCESS); }

// Every operation below holds the bus's lock throughout: the device, its faults and its logger
// are shared with the test that plugs and unplugs.

UsbStatus SimHandle::Log(BusOp op, std::uint16_t value, UsbStatus status) const {
    // Hands the status back so that callers can log and return in one expression.
    m_bus->Log(m_attachment->device, op, value, status);
    return status;
}

// False for a device without a logger. It does not test presence, so callers do that first, with
// the lock held.
bool SimHandle::Usable(std::uint8_t endpointAddress) const {
    const auto& logger = Dev().logger;
    return logger && logger->Configuration() != 0 && m_claimed.count(0) != 0 && logger->HasEndpoint(endpointAddress);
}

UsbStatus SimHandle::ReadDeviceDescriptor(UsbDeviceDescriptor& out) {
    const auto lock = m_bus->Lock();
    // Looks at the handle's own plug-in, so the handle stays dead after a re-plug. Returning here
    // also keeps the call out of the fault's count.
    if (!m_attachment->present) return Log(BusOp::kReadDescriptor, 0, USBIO_ERR_NO_DEVICE);
    SimBus::Device& device = Dev();
    if (device.descriptorFault.Strikes()) return Log(BusOp::kReadDescriptor, 0, device.descriptorFault.status);
    out = device.descriptor;
    return Log(BusOp::kReadDescriptor, 0, USBIO_ERR_SUCCESS);
}

UsbStatus SimHandle::SelectConfiguration(std::uint8_t configurationIndex) {
    const auto lock = m_bus->Lock();
    if (!m_attachment->present) return Log(BusOp::kSelectConfiguration, configurationIndex, USBIO_ERR_NO_DEVICE);
    SimBus::Device& device = Dev();
    // Tried before the logger check, so a device without a logger can also fail with the injected
    // status instead of its usual stall.
    if (device.configurationFault.Strikes())
        return Log(BusOp::kSelectConfiguration, configurationIndex, device.configurationFault.status);
    if (!device.logger) return Log(BusOp::kSelectConfiguration, configurationIndex, USBIO_ERR_STALL);
    if (configurationIndex != 0) return Log(BusOp::kSelectConfiguration, configurationIndex, USBIO_ERR_NOT_FOUND);
    // The caller passes an index, but the logger is given the value from byte 5 of the descriptor.
    // Passing index 0 on would look like "not configured" to the checks for a non-zero
    // configuration.
    device.logger->SetConfiguration(device.logger->ConfigurationDescriptor()[5]);  // its bConfigurationValue
    return Log(BusOp::kSelectConfiguration, configurationIndex, USBIO_ERR_SUCCESS);
}

UsbStatus SimHandle::ClaimInterface(std::uint8_t interfaceNumber) {
    const auto lock = m_bus->Lock();
    if (!m_attachment->present) return Log(BusOp::kClaimInterface, interfaceNumber, USBIO_ERR_NO_DEVICE);
    const auto& logger = Dev().logger;
    // A configuration must be selected before the claim, and only interface 0 exists.
    if (!logger || logger->Configuration() == 0 || interfaceNumber != 0)
        return Log(BusOp::kClaimInterface, interfaceNumber, USBIO_ERR_NOT_FOUND);
    m_claimed.insert(interfaceNumber);
    return Log(BusOp::kClaimInterface, interfaceNumber, USBIO_ERR_SUCCESS);
}

UsbStatus SimHandle::SetAlternateSetting(std::uint8_t interfaceNumber, std::uint8_t alternateSetting) {
    const auto lock = m_bus->Lock();
    if (!m_attachment->present) return Log(BusOp::kSetAlternateSetting, alternateSetting, USBIO_ERR_NO_DEVICE);
    const auto& logger = Dev().logger;
    // The tests run left to right: the logger must exist before it is used, and its setting is
    // touched only once the interface is claimed.
    if (!logger || m_claimed.count(interfaceNumber) == 0 || !logger->SetInterface(interfaceNumber, alternateSetting))
        return Log(BusOp::kSetAlternateSetting, alternateSetting, USBIO_ERR_NOT_FOUND);
    return Log(BusOp::kSetAlternateSetting, alternateSetting, USBIO_ERR_SUCCESS);
}

UsbStatus SimHandle::BindEndpoint(std::uint8_t endpointAddress) {
    const auto lock = m_bus->Lock();
    if (!m_attachment->present) return Log(BusOp::kBindEndpoint, endpointAddress, USBIO_ERR_NO_DEVICE);
    SimBus::Device& device = Dev();
    auto fault = device.bindFaults.find(endpointAddress);
    // Only binds of this endpoint advance the count, and they do so even when the endpoint turns
    // out not to be usable.
    if (fault != device.bindFaults.end() && fault->second.Strikes())
        return Log(BusOp::kBindEndpoint, endpointAddress, fault->second.status);
    if (!Usable(endpointAddress)) return Log(BusOp::kBindEndpoint, endpointAddress, USBIO_ERR_NOT_FOUND);
    return Log(BusOp::kBindEndpoint, endpointAddress, USBIO_ERR_SUCCESS);
}

UsbStatus SimHandle::ClearHalt(std::uint8_t endpointAddress) {
    const auto lock = m_bus->Lock();
    if (!m_attachment->present) return Log(BusOp::kClearHalt, endpointAddress, USBIO_ERR_NO_DEVICE);
    if (!Usable(endpointAddress)) return Log(BusOp::kClearHalt, endpointAddress, USBIO_ERR_NOT_FOUND);
    Dev().logger->ClearHalt(endpointAddress);
    return Log(BusOp::kClearHalt, endpointAddress, USBIO_ERR_SUCCESS);
}

UsbStatus SimHandle::BulkWrite(std::uint8_t endpointAddress, const std::uint8_t* data, std::uint32_t& length,
                               std::uint32_t /*timeoutMs*/) {
    const auto lock = m_bus->Lock();
    const std::uint32_t wanted = length;
    // The length goes in as the size asked for and comes out as the bytes moved. Zeroing it here
    // makes every early return report none.
    length = 0;
    SimBus::Device& device = Dev();
    // Both directions share this counter. Unplug clears the flag on this handle's attachment, so
    // the next line reports the loss on the very transfer that struck.
    if (m_attachment->present && device.unplugFault.Strikes()) m_bus->Unplug(device.id);
    if (!m_attachment->present) return Log(BusOp::kBulkOut, endpointAddress, USBIO_ERR_NO_DEVICE);
    // A wrong direction or an unusable endpoint is refused before the write fault is tried, so it
    // is not counted there.
    if ((endpointAddress & kDirectionIn) != 0 || !Usable(endpointAddress))
        return Log(BusOp::kBulkOut, endpointAddress, USBIO_ERR_NOT_FOUND);
    if (device.writeFault.Strikes()) return Log(BusOp::kBulkOut, endpointAddress, device.writeFault.status);
    if (!device.logger->HandleOut(endpointAddress, data, wanted))
        return Log(BusOp::kBulkOut, endpointAddress, USBIO_ERR_STALL);
    length = wanted;
    return Log(BusOp::kBulkOut, endpointAddress, USBIO_ERR_SUCCESS);
}

UsbStatus SimHandle::BulkRead(std::uint8_t endpointAddress, std::uint8_t* data, std::uint32_t& length,
                              std::uint32_t /*timeoutMs*/) {
    const auto lock = m_bus->Lock();
    const std::uint32_t wanted = length;
    length = 0;
    SimBus::Device& device = Dev();
    if (m_attachment->present && device.unplugFault.Strikes()) m_bus->Unplug(device.id);
    if (!m_attachment->present) return Log(BusOp::kBulkIn, endpointAddress, USBIO_ERR_NO_DEVICE);
    if ((endpointAddress & kDirectionIn) == 0 || !Usable(endpointAddress))
        return Log(BusOp::kBulkIn, endpointAddress, USBIO_ERR_NOT_FOUND);
    // The length is tested first, so shorter reads do not advance the count. With a minimum of
    // 16384, a 68-byte reply passes uncounted and Once(2) strikes at the second block.
    if (wanted >= device.readFaultMinLength && device.readFault.Strikes()) {
        // The data is taken and dropped, so a retry does not receive the same bytes again.
        device.logger->TakeIn(endpointAddress, wanted);  // lost on the way
        return Log(BusOp::kBulkIn, endpointAddress, device.readFault.status);
    }
    auto in = device.logger->TakeIn(endpointAddress, wanted);
    // No result means a stall if the endpoint is halted and a time-out otherwise; length stays 0
    // in both cases.
    if (!in) {
        // A device with nothing to send makes the host wait out its time-out; no need to
        // really wait here.
        const UsbStatus status = device.logger->IsHalted(endpointAddress) ? USBIO_ERR_STALL : USBIO_ERR_TIMEOUT;
        return Log(BusOp::kBulkIn, endpointAddress, status);
    }
    std::copy(in->begin(), in->end(), data);
    // Taken from what the logger returned, so a short read shows its real size.
    length = static_cast<std::uint32_t>(in->size());
    return Log(BusOp::kBulkIn, endpointAddress, USBIO_ERR_SUCCESS);
}

}  // namespace kx470
