// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/SimBus.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "sim/Descriptors.h"
#include "sim/SimHandle.h"

namespace kx470 {

// One device as a listing saw it; opening it after an unplug fails with "no device".
class SimListedDevice final : public IUsbListedDevice {
public:
    SimListedDevice(std::shared_ptr<SimBus> bus, std::shared_ptr<SimBus::Attachment> attachment)
        : m_bus(std::move(bus)), m_attachment(std::move(attachment)) {}

    UsbStatus PeekDeviceDescriptor(UsbDeviceDescriptor& out) const override {
        out = m_bus->At(m_attachment->device).descriptor;
        return USBIO_ERR_SUCCESS;
    }

    UsbDeviceLocation Location() const override {
        const SimBus::Device& device = m_bus->At(m_attachment->device);
        return {device.bus, SimBus::AddressOf(*m_attachment), device.portPath};
    }

    UsbStatus Open(std::shared_ptr<IUsbDevice>& out) override {
        if (auto existing = m_attachment->open.lock()) {
            out = std::move(existing);
            return USBIO_ERR_SUCCESS;
        }
        SimBus::Device& device = m_bus->At(m_attachment->device);
        UsbStatus status = USBIO_ERR_SUCCESS;
        if (!m_attachment->present)
            status = USBIO_ERR_NO_DEVICE;
        else if (device.openFault.Strikes())
            status = device.openFault.status;
        m_bus->Log(device.id, BusOp::kOpen, 0, status);
        if (status != USBIO_ERR_SUCCESS) return status;
        auto handle = std::make_shared<SimHandle>(m_bus, m_attachment);
        m_attachment->open = handle;
        out = std::move(handle);
        return USBIO_ERR_SUCCESS;
    }

private:
    std::shared_ptr<SimBus> m_bus;
    std::shared_ptr<SimBus::Attachment> m_attachment;
};

SimBus::~SimBus() = default;

std::shared_ptr<SimBus> SimBus::Create() { return std::shared_ptr<SimBus>(new SimBus()); }

std::shared_ptr<SimBus> SimBus::WithLogger(std::shared_ptr<VirtualLogger> logger) {
    auto bus = Create();
    bus->AddLogger(std::move(logger));
    return bus;
}

std::shared_ptr<SimBus> SimBus::WithLogger(int recordCount, std::uint16_t bcdDevice) {
    return WithLogger(std::make_shared<VirtualLogger>(VirtualLogger::GenerateRecords(recordCount), bcdDevice));
}

SimDeviceId SimBus::AddLogger(std::shared_ptr<VirtualLogger> logger) {
    const auto descriptor = logger->DeviceDescriptor();
    return Add(std::move(logger), descriptor);
}

SimDeviceId SimBus::AddDevice(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t bcdDevice) {
    return Add(nullptr, MakeDeviceDescriptor(vendorId, productId, bcdDevice));
}

SimDeviceId SimBus::Add(std::shared_ptr<VirtualLogger> logger, std::array<std::uint8_t, 18> descriptor) {
    auto device = std::make_unique<Device>();
    device->id = static_cast<SimDeviceId>(m_devices.size());
    device->descriptor = descriptor;
    device->logger = std::move(logger);
    device->portPath = "1-" + std::to_string(device->id + 1);
    Plug(*device);
    m_devices.push_back(std::move(device));
    return m_devices.back()->id;
}

void SimBus::Plug(Device& device) {
    device.attachment = std::make_shared<Attachment>(Attachment{device.id, m_nextSlot++, true, {}});
    device.history.push_back(device.attachment);
}

SimBus::Device& SimBus::At(SimDeviceId id) const {
    if (id < 0 || id >= DeviceCount()) throw std::out_of_range("no such simulated device");
    return *m_devices[static_cast<std::size_t>(id)];
}

std::shared_ptr<VirtualLogger> SimBus::Logger(SimDeviceId id) const { return At(id).logger; }
int SimBus::DeviceCount() const { return static_cast<int>(m_devices.size()); }

void SimBus::Unplug(SimDeviceId id) {
    Device& device = At(id);
    if (!device.attachment) return;
    device.attachment->present = false;
    device.attachment.reset();
    Log(id, BusOp::kUnplug, 0, USBIO_ERR_SUCCESS);
}

void SimBus::Replug(SimDeviceId id) {
    Device& device = At(id);
    if (device.attachment) return;
    device.unplugFault = {};
    if (device.logger) device.logger->PowerCycle();
    Plug(device);
    Log(id, BusOp::kReplug, 0, USBIO_ERR_SUCCESS);
}

void SimBus::SetPortPath(SimDeviceId id, const std::string& portPath) {
    if (!IsUsbPortPath(portPath)) throw std::invalid_argument("not a USB port path: " + portPath);
    Device& device = At(id);
    device.portPath = portPath;
    device.bus = std::stoi(portPath.substr(0, portPath.find('-')));
}

int SimBus::AddressOf(const Attachment& attachment) {
    // Addresses run from 2 (1 is the root hub) to 127 and then round again, as on a bus that
    // has seen many plug-ins.
    return 2 + attachment.slot % 126;
}

bool SimBus::IsPlugged(SimDeviceId id) const { return At(id).attachment != nullptr; }

bool SimBus::IsOpen(SimDeviceId id) const {
    const auto& history = At(id).history;
    return std::any_of(history.begin(), history.end(), [](const auto& a) { return !a->open.expired(); });
}

void SimBus::InjectOpenFailure(SimDeviceId id, FaultTrigger when, UsbStatus status) {
    At(id).openFault = {ArmedFault(when), status};
}
void SimBus::InjectDescriptorFailure(SimDeviceId id, FaultTrigger when, UsbStatus status) {
    At(id).descriptorFault = {ArmedFault(when), status};
}
void SimBus::InjectConfigurationFailure(SimDeviceId id, FaultTrigger when, UsbStatus status) {
    At(id).configurationFault = {ArmedFault(when), status};
}
void SimBus::InjectBindFailure(SimDeviceId id, std::uint8_t endpoint, FaultTrigger when, UsbStatus status) {
    At(id).bindFaults[endpoint] = {ArmedFault(when), status};
}
void SimBus::InjectWriteFailure(SimDeviceId id, FaultTrigger when, UsbStatus status) {
    At(id).writeFault = {ArmedFault(when), status};
}
void SimBus::InjectReadFailure(SimDeviceId id, FaultTrigger when, UsbStatus status, std::uint32_t minLength) {
    At(id).readFault = {ArmedFault(when), status};
    At(id).readFaultMinLength = minLength;
}
void SimBus::InjectUnplug(SimDeviceId id, FaultTrigger when) { At(id).unplugFault = ArmedFault(when); }

void SimBus::ClearFaults(SimDeviceId id) {
    Device& device = At(id);
    device.openFault = {};
    device.descriptorFault = {};
    device.configurationFault = {};
    device.bindFaults.clear();
    device.writeFault = {};
    device.readFault = {};
    device.readFaultMinLength = 0;
    device.unplugFault = {};
}

void SimBus::InjectListFailure(FaultTrigger when, UsbStatus status) {
    m_listFault = ArmedFault(when);
    m_listFaultStatus = status;
}

std::vector<BusEvent> SimBus::EventsOf(BusOp op) const {
    std::vector<BusEvent> out;
    std::copy_if(m_events.begin(), m_events.end(), std::back_inserter(out),
                 [op](const BusEvent& e) { return e.op == op; });
    return out;
}

void SimBus::Log(SimDeviceId id, BusOp op, std::uint16_t value, UsbStatus status) {
    m_events.push_back({id, op, value, status});
}

UsbStatus SimBus::ListDevices(std::uint16_t vendorId, std::vector<std::shared_ptr<IUsbListedDevice>>& out) {
    out.clear();
    if (m_listFault.Strikes()) return m_listFaultStatus;
    std::vector<std::shared_ptr<Attachment>> present;
    for (const auto& device : m_devices)
        if (device->attachment && DescriptorVendorId(device->descriptor) == vendorId)
            present.push_back(device->attachment);
    std::sort(present.begin(), present.end(), [this](const auto& a, const auto& b) {
        return std::make_pair(At(a->device).bus, a->slot) < std::make_pair(At(b->device).bus, b->slot);
    });
    for (auto& attachment : present) out.push_back(std::make_shared<SimListedDevice>(shared_from_this(), attachment));
    return USBIO_ERR_SUCCESS;
}

}  // namespace kx470
