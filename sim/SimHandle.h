// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The simulated bus's bookkeeping, shared by its files: a device with its faults, and one
// plug-in of it (an attachment), which open handles and list entries refer to. When a device
// is unplugged its attachment goes dark for good; a re-plug makes a new one.

#include <map>
#include <memory>
#include <set>

#include "sim/SimBus.h"

namespace kx470 {

struct SimBus::Attachment {
    SimDeviceId device;
    int slot;  // plug-in order, standing for (bus, address)
    bool present = true;
    std::weak_ptr<IUsbDevice> open;
};

struct FaultWithStatus {
    ArmedFault fault;
    UsbStatus status = USBIO_ERR_SUCCESS;
    bool Strikes() { return fault.Strikes(); }
};

struct SimBus::Device {
    SimDeviceId id;
    std::array<std::uint8_t, 18> descriptor;
    std::shared_ptr<VirtualLogger> logger;   // null for a device that is not a logger
    std::shared_ptr<Attachment> attachment;  // null while unplugged
    std::vector<std::shared_ptr<Attachment>> history;
    std::string portPath;  // the port it is plugged into, whichever attachment
    int bus = 1;

    FaultWithStatus openFault;
    FaultWithStatus descriptorFault;
    FaultWithStatus configurationFault;
    std::map<std::uint8_t, FaultWithStatus> bindFaults;
    FaultWithStatus writeFault;
    FaultWithStatus readFault;
    std::uint32_t readFaultMinLength = 0;
    ArmedFault unplugFault;
};

// One open handle on an attachment, shared by everything that opened it.
class SimHandle final : public IUsbDevice {
public:
    SimHandle(std::shared_ptr<SimBus> bus, std::shared_ptr<SimBus::Attachment> attachment);
    ~SimHandle() override;
    SimHandle(const SimHandle&) = delete;
    SimHandle& operator=(const SimHandle&) = delete;

    UsbStatus ReadDeviceDescriptor(UsbDeviceDescriptor& out) override;
    UsbStatus SelectConfiguration(std::uint8_t configurationIndex) override;
    UsbStatus ClaimInterface(std::uint8_t interfaceNumber) override;
    UsbStatus SetAlternateSetting(std::uint8_t interfaceNumber, std::uint8_t alternateSetting) override;
    UsbStatus BindEndpoint(std::uint8_t endpointAddress) override;
    UsbStatus ClearHalt(std::uint8_t endpointAddress) override;
    UsbStatus BulkWrite(std::uint8_t endpointAddress, const std::uint8_t* data, std::uint32_t& length,
                        std::uint32_t timeoutMs) override;
    UsbStatus BulkRead(std::uint8_t endpointAddress, std::uint8_t* data, std::uint32_t& length,
                       std::uint32_t timeoutMs) override;

private:
    SimBus::Device& Dev() const { return m_bus->At(m_attachment->device); }
    UsbStatus Log(BusOp op, std::uint16_t value, UsbStatus status) const;
    bool Usable(std::uint8_t endpointAddress) const;  // configured, claimed, endpoint present

    std::shared_ptr<SimBus> m_bus;
    std::shared_ptr<SimBus::Attachment> m_attachment;
    std::set<std::uint8_t> m_claimed;
};

}  // namespace kx470
