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

    // Does not look at whether the device is still present, so a listing taken before an unplug
    // can still be peeked at. It is neither logged nor counted by a fault.
    UsbStatus PeekDeviceDescriptor(UsbDeviceDescriptor& out) const override {
        const auto lock = m_bus->Lock();
        out = m_bus->At(m_attachment->device).descriptor;
        return USBIO_ERR_SUCCESS;
    }

    // The address belongs to the plug-in that was listed, while bus and port path are read from
    // the device as it is now.
    UsbDeviceLocation Location() const override {
        const auto lock = m_bus->Lock();
        const SimBus::Device& device = m_bus->At(m_attachment->device);
        return {device.bus, SimBus::AddressOf(*m_attachment), device.portPath};
    }

    UsbStatus Open(std::shared_ptr<IUsbDevice>& out) override {
        const auto lock = m_bus->Lock();
        // Opening again while a handle lives shares that handle. This path comes before the
        // presence check, the open fault and the log, so it neither counts nor records an event.
        if (auto existing = m_attachment->open.lock()) {
            out = std::move(existing);
            return USBIO_ERR_SUCCESS;
        }
        SimBus::Device& device = m_bus->At(m_attachment->device);
        UsbStatus status = USBIO_ERR_SUCCESS;
        // Presence is tested first, so an attempt on an unplugged device does not use up a count
        // of the open fault.
        if (!m_attachment->present)
            status = USBIO_ERR_NO_DEVICE;
        else if (device.openFault.Strikes())
            status = device.openFault.status;
        m_bus->Log(device.id, BusOp::kOpen, 0, status);
        if (status != USBIO_ERR_SUCCESS) return status;
        auto handle = std::make_shared<SimHandle>(m_bus, m_attachment);
        // Only a weak reference is kept: the callers own the handle, and the device counts as
        // closed once the last of them lets go.
        m_attachment->open = handle;
        out = std::move(handle);
        return USBIO_ERR_SUCCESS;
    }

private:
    std::shared_ptr<SimBus> m_bus;
    std::shared_ptr<SimBus::Attachment> m_attachment;
};

// A hotplug watch on the bus; it ends under the bus's lock, so no callback is under way then.
class SimHotplugWatch final : public IUsbHotplugWatch {
public:
    SimHotplugWatch(std::weak_ptr<SimBus> bus, int id) : m_bus(std::move(bus)), m_id(id) {}
    ~SimHotplugWatch() override {
        // The watch does not keep the bus alive, so it may outlive it; then there is no entry left
        // to remove.
        if (auto bus = m_bus.lock()) bus->EndWatch(m_id);
    }
    SimHotplugWatch(const SimHotplugWatch&) = delete;
    SimHotplugWatch& operator=(const SimHotplugWatch&) = delete;

private:
    std::weak_ptr<SimBus> m_bus;
    int m_id;
};

SimBus::~SimBus() = default;

// The constructor is private, so make_shared cannot be used. The bus must be owned by a shared_ptr
// because listings and watches take references to it through shared_from_this and weak_from_this.
std::shared_ptr<SimBus> SimBus::Create() { return std::shared_ptr<SimBus>(new SimBus()); }

std::shared_ptr<SimBus> SimBus::WithLogger(std::shared_ptr<VirtualLogger> logger) {
    auto bus = Create();
    bus->AddLogger(std::move(logger));
    return bus;
}

std::shared_ptr<SimBus> SimBus::WithLogger(int recordCount, std::uint16_t bcdDevice) {
    return WithLogger(std::make_shared<VirtualLogger>(VirtualLogger::GenerateRecords(recordCount), bcdDevice));
}

SimDeviceId SimBus::AddLogger(std::shared_ptr<VirtualLogger> logger, const std::string& portPath) {
    // Read before the call below, because that call moves the logger away and the order in which
    // arguments are evaluated is not fixed.
    const auto descriptor = logger->DeviceDescriptor();
    return Add(std::move(logger), descriptor, portPath);
}

SimDeviceId SimBus::AddDevice(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t bcdDevice) {
    return Add(nullptr, MakeDeviceDescriptor(vendorId, productId, bcdDevice), {});
}

SimDeviceId SimBus::Add(std::shared_ptr<VirtualLogger> logger, std::array<std::uint8_t, 18> descriptor,
                        const std::string& portPath) {
    // Checked before anything is changed, so a rejected path leaves the bus as it was. An empty
    // path is allowed and means the default port.
    if (!portPath.empty() && !IsUsbPortPath(portPath)) throw std::invalid_argument("not a USB port path: " + portPath);
    const auto lock = Lock();
    auto device = std::make_unique<Device>();
    // The id is the index that At looks up, so it has to be the size before the push.
    device->id = static_cast<SimDeviceId>(m_devices.size());
    device->descriptor = descriptor;
    device->logger = std::move(logger);
    device->portPath = portPath.empty() ? "1-" + std::to_string(device->id + 1) : portPath;
    // The digits before the '-' are the bus number: "2-1.3" gives 2.
    device->bus = std::stoi(device->portPath.substr(0, device->portPath.find('-')));
    // Stored before Plug announces it, so a watch callback that lists the bus already finds the
    // device.
    m_devices.push_back(std::move(device));
    Plug(*m_devices.back());
    return m_devices.back()->id;
}

// Each plug-in gets an attachment of its own instead of reviving the old one. Handles and listings
// from an earlier plug-in therefore stay dead after a re-plug, and the rising slot number gives
// both the listing order and the address.
void SimBus::Plug(Device& device) {
    device.attachment = std::make_shared<Attachment>(Attachment{device.id, m_nextSlot++, true, {}});
    device.history.push_back(device.attachment);
    Announce(device, *device.attachment, true);
}

// Runs the callbacks on the calling thread with the bus's lock held. The attachment is passed
// separately because at an unplug the device no longer points to it.
void SimBus::Announce(const Device& device, const Attachment& attachment, bool arrived) {
    UsbHotplugEvent event;
    event.arrived = arrived;
    event.location = {device.bus, AddressOf(attachment), device.portPath};
    event.descriptor = device.descriptor;
    for (const Watch& watch : m_watches)
        if (DescriptorVendorId(device.descriptor) == watch.vendorId) watch.callback(event);
}

void SimBus::SetHotplugSupported(bool supported) {
    const auto lock = Lock();
    m_hotplugSupported = supported;
}

void SimBus::RepeatHotplugEvent(SimDeviceId id) {
    const auto lock = Lock();
    const Device& device = At(id);
    if (device.history.empty()) return;
    // The last history entry is the current plug-in or the one just ended, so a repeated unplug
    // carries the same address as the first report.
    Announce(device, *device.history.back(), device.attachment != nullptr);
}

UsbStatus SimBus::WatchDevices(std::uint16_t vendorId, UsbHotplugCallback callback,
                               std::unique_ptr<IUsbHotplugWatch>& out) {
    // Held from the listing to the registration, so a plug-in on another thread cannot fall
    // between the two and be missed or reported twice.
    const auto lock = Lock();
    out.reset();
    if (!m_hotplugSupported) return USBIO_ERR_NOT_SUPPORTED;
    // The devices present first, in the listing's order.
    std::vector<std::shared_ptr<IUsbListedDevice>> present;
    // This counts as a listing for the injected list fault. If it fails, no callback runs and no
    // watch is registered.
    if (const UsbStatus status = ListDevices(vendorId, present); status != USBIO_ERR_SUCCESS) return status;
    for (const auto& listed : present) {
        UsbHotplugEvent event;
        event.location = listed->Location();
        listed->PeekDeviceDescriptor(event.descriptor);
        callback(event);
    }
    // Watch numbers are not reused, so ending an old watch cannot remove a newer one.
    const int id = m_nextWatch++;
    m_watches.push_back({id, vendorId, std::move(callback)});
    out = std::make_unique<SimHotplugWatch>(weak_from_this(), id);
    return USBIO_ERR_SUCCESS;
}

void SimBus::EndWatch(int id) {
    const auto lock = Lock();
    std::erase_if(m_watches, [id](const Watch& w) { return w.id == id; });
}

// Throws for an id outside 0 to DeviceCount() - 1. The reference leads to shared state, so callers
// hold the lock for as long as they use it.
SimBus::Device& SimBus::At(SimDeviceId id) const {
    if (id < 0 || id >= DeviceCount()) throw std::out_of_range("no such simulated device");
    return *m_devices[static_cast<std::size_t>(id)];
}

std::shared_ptr<VirtualLogger> SimBus::Logger(SimDeviceId id) const {
    const auto lock = Lock();
    return At(id).logger;
}
int SimBus::DeviceCount() const {
    const auto lock = Lock();
    return static_cast<int>(m_devices.size());
}

void SimBus::Unplug(SimDeviceId id) {
    const auto lock = Lock();
    Device& device = At(id);
    if (!device.attachment) return;
    // Handles and listings share this attachment, so clearing the flag is what makes their later
    // operations report "no device".
    device.attachment->present = false;
    // Moving it out leaves the device unplugged before the callbacks run, while the local keeps
    // the attachment alive for the announcement.
    const auto gone = std::move(device.attachment);
    Log(id, BusOp::kUnplug, 0, USBIO_ERR_SUCCESS);
    Announce(device, *gone, false);
}

void SimBus::Replug(SimDeviceId id) {
    const auto lock = Lock();
    Device& device = At(id);
    if (device.attachment) return;
    // Dropped because a From trigger would strike again at the next transfer: From(3) that fired
    // at event 3 also fires at 4. The other faults keep their counts across the re-plug.
    device.unplugFault = {};
    // Comes before Plug, so a watch callback that opens the device meets the logger after its
    // power cycle.
    if (device.logger) device.logger->PowerCycle();
    Log(id, BusOp::kReplug, 0, USBIO_ERR_SUCCESS);
    Plug(device);
}

// Path and bus number change together, since locations report both and listings sort by bus. No
// hotplug event is sent, even if the device is plugged in.
void SimBus::SetPortPath(SimDeviceId id, const std::string& portPath) {
    if (!IsUsbPortPath(portPath)) throw std::invalid_argument("not a USB port path: " + portPath);
    const auto lock = Lock();
    Device& device = At(id);
    device.portPath = portPath;
    device.bus = std::stoi(portPath.substr(0, portPath.find('-')));
}

// Slot 0 gives address 2, slot 125 gives 127, and slot 126 gives 2 again.
int SimBus::AddressOf(const Attachment& attachment) {
    // Addresses run from 2 (1 is the root hub) to 127 and then round again, as on a bus that
    // has seen many plug-ins.
    return 2 + attachment.slot % 126;
}

bool SimBus::IsPlugged(SimDeviceId id) const {
    const auto lock = Lock();
    return At(id).attachment != nullptr;
}

bool SimBus::IsOpen(SimDeviceId id) const {
    const auto lock = Lock();
    // The whole history is searched because a handle opened before an unplug stays tied to its old
    // attachment.
    const auto& history = At(id).history;
    return std::any_of(history.begin(), history.end(), [](const auto& a) { return !a->open.expired(); });
}

// As with the other injections, assigning a fresh ArmedFault replaces an earlier fault of that
// kind and starts its count at zero.
void SimBus::InjectOpenFailure(SimDeviceId id, FaultTrigger when, UsbStatus status) {
    const auto lock = Lock();
    At(id).openFault = {ArmedFault(when), status};
}
void SimBus::InjectDescriptorFailure(SimDeviceId id, FaultTrigger when, UsbStatus status) {
    const auto lock = Lock();
    At(id).descriptorFault = {ArmedFault(when), status};
}
void SimBus::InjectConfigurationFailure(SimDeviceId id, FaultTrigger when, UsbStatus status) {
    const auto lock = Lock();
    At(id).configurationFault = {ArmedFault(when), status};
}
void SimBus::InjectBindFailure(SimDeviceId id, std::uint8_t endpoint, FaultTrigger when, UsbStatus status) {
    const auto lock = Lock();
    // Kept per endpoint address, direction bit included, so each endpoint has its own trigger and
    // count.
    At(id).bindFaults[endpoint] = {ArmedFault(when), status};
}
void SimBus::InjectWriteFailure(SimDeviceId id, FaultTrigger when, UsbStatus status) {
    const auto lock = Lock();
    At(id).writeFault = {ArmedFault(when), status};
}
void SimBus::InjectReadFailure(SimDeviceId id, FaultTrigger when, UsbStatus status, std::uint32_t minLength) {
    const auto lock = Lock();
    At(id).readFault = {ArmedFault(when), status};
    At(id).readFaultMinLength = minLength;
}
void SimBus::InjectUnplug(SimDeviceId id, FaultTrigger when) {
    const auto lock = Lock();
    At(id).unplugFault = ArmedFault(when);
}

// Resets only this device's bus faults. The list fault belongs to the whole bus and stays armed.
void SimBus::ClearFaults(SimDeviceId id) {
    const auto lock = Lock();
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
    const auto lock = Lock();
    m_listFault = ArmedFault(when);
    m_listFaultStatus = status;
}

std::vector<BusEvent> SimBus::EventsOf(BusOp op) const {
    const auto lock = Lock();
    std::vector<BusEvent> out;
    std::copy_if(m_events.begin(), m_events.end(), std::back_inserter(out),
                 [op](const BusEvent& e) { return e.op == op; });
    return out;
}

void SimBus::ClearEvents() {
    const auto lock = Lock();
    m_events.clear();
}

// Takes the lock itself because a closing handle calls it without holding one; for callers that
// do, the mutex is recursive.
void SimBus::Log(SimDeviceId id, BusOp op, std::uint16_t value, UsbStatus status) {
    const auto lock = Lock();
    m_events.push_back({id, op, value, status});
}

UsbStatus SimBus::ListDevices(std::uint16_t vendorId, std::vector<std::shared_ptr<IUsbListedDevice>>& out) {
    const auto lock = Lock();
    // Emptied before the fault is tried, so a failed listing leaves no stale entries with the
    // caller.
    out.clear();
    if (m_listFault.Strikes()) return m_listFaultStatus;
    std::vector<std::shared_ptr<Attachment>> present;
    for (const auto& device : m_devices)
        if (device->attachment && DescriptorVendorId(device->descriptor) == vendorId)
            present.push_back(device->attachment);
    // Compares slots, not addresses, so plug-in order survives the wrap: the device at address 127
    // still comes before the next one at address 2.
    std::sort(present.begin(), present.end(), [this](const auto& a, const auto& b) {
        return std::make_pair(At(a->device).bus, a->slot) < std::make_pair(At(b->device).bus, b->slot);
    });
    // Each entry shares ownership of the bus and of its attachment, so it stays usable after the
    // caller drops the bus or the device is unplugged.
    for (auto& attachment : present) out.push_back(std::make_shared<SimListedDevice>(shared_from_this(), attachment));
    return USBIO_ERR_SUCCESS;
}

}  // namespace kx470
