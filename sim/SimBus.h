// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A simulated USB bus that stands in for libusb behind the USB layer's seam. It holds any
// number of devices (virtual loggers, other products, devices of other vendors), lists the
// present ones by bus, then in plug-in order (which is address order), and lets devices be
// unplugged and plugged in again. Faults of the bus itself are injected here; the logger's own
// misbehaviour is injected into its VirtualLogger. Nothing here waits: a time-out is reported
// at once.
//
// Every operation that reaches a device is written to an event log that tests can read.
//
// Threads: every operation takes the bus's lock, so downloads on threads of their own may run
// side by side while a test plugs and unplugs. The event log and a VirtualLogger's own state
// are read by tests while no other thread uses the bus.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/FaultTrigger.h"
#include "sim/VirtualLogger.h"
#include "usb/UsbBackend.h"

namespace kx470 {

using SimDeviceId = int;

enum class BusOp {
    kOpen,
    kClose,
    kReadDescriptor,
    kSelectConfiguration,
    kClaimInterface,
    kSetAlternateSetting,
    kBindEndpoint,
    kClearHalt,
    kBulkOut,
    kBulkIn,
    kUnplug,
    kReplug,
};

struct BusEvent {
    SimDeviceId device;
    BusOp op;
    std::uint16_t value;  // endpoint, interface, configuration index or alternate setting; 0 otherwise
    UsbStatus status;
};

class SimBus final : public IUsbBackend, public std::enable_shared_from_this<SimBus> {
public:
    static std::shared_ptr<SimBus> Create();
    // A bus with one virtual logger on it (device 0), for the demo and the command line.
    static std::shared_ptr<SimBus> WithLogger(std::shared_ptr<VirtualLogger> logger);
    static std::shared_ptr<SimBus> WithLogger(int recordCount,
                                              std::uint16_t bcdDevice = VirtualLogger::kDefaultBcdDevice);

    SimBus(const SimBus&) = delete;
    SimBus& operator=(const SimBus&) = delete;
    ~SimBus() override;

    // Devices are plugged in as they are added and numbered from 0 in that order. portPath, when
    // given, is the port they are plugged into (see SetPortPath), so that a hotplug watch learns
    // of them there.
    SimDeviceId AddLogger(std::shared_ptr<VirtualLogger> logger, const std::string& portPath = {});
    // A device without a logger behind it: it has a descriptor and stalls every transfer.
    SimDeviceId AddDevice(std::uint16_t vendorId, std::uint16_t productId, std::uint16_t bcdDevice = 0x0100);
    std::shared_ptr<VirtualLogger> Logger(SimDeviceId id) const;
    int DeviceCount() const;

    // The port a device is plugged into, as a port path ("2-1.3"); its bus is the number
    // before the '-'. By default device N sits at "1-(N+1)". A port path that is not of that
    // form throws std::invalid_argument. The address is given at every plug-in, from 2 upwards
    // in plug-in order; the port stays the device's own across re-plugs.
    void SetPortPath(SimDeviceId id, const std::string& portPath);

    // Unplugging makes every later operation on the device's open handle fail with
    // USBIO_ERR_NO_DEVICE and takes it off new lists. Plugging it in again gives it a new
    // address after every device present, with its records kept.
    void Unplug(SimDeviceId id);
    void Replug(SimDeviceId id);
    bool IsPlugged(SimDeviceId id) const;
    // Whether a handle on the device (from its current or an earlier plug-in) is still open.
    bool IsOpen(SimDeviceId id) const;

    // Bus faults; each counts its own kind of event on that device.
    void InjectOpenFailure(SimDeviceId id, FaultTrigger when, UsbStatus status = USBIO_ERR_ACCESS_DENIED);
    void InjectDescriptorFailure(SimDeviceId id, FaultTrigger when, UsbStatus status = USBIO_ERR_IO);
    void InjectConfigurationFailure(SimDeviceId id, FaultTrigger when, UsbStatus status = USBIO_ERR_STALL);
    // Binds of that one endpoint fail.
    void InjectBindFailure(SimDeviceId id, std::uint8_t endpoint, FaultTrigger when,
                           UsbStatus status = USBIO_ERR_NOT_FOUND);
    // OUT transfers fail; the packet never reaches the device.
    void InjectWriteFailure(SimDeviceId id, FaultTrigger when, UsbStatus status = USBIO_ERR_IO);
    // IN transfers asking for at least minLength bytes fail; what the device sent is lost.
    // minLength lets a fault aim at data blocks (16384) and pass the 68-byte replies.
    void InjectReadFailure(SimDeviceId id, FaultTrigger when, UsbStatus status = USBIO_ERR_IO,
                           std::uint32_t minLength = 0);
    // The device is unplugged at the bulk transfer (either direction) where this strikes.
    void InjectUnplug(SimDeviceId id, FaultTrigger when);
    void ClearFaults(SimDeviceId id);
    // Listings fail as a USB library that cannot start makes them fail; counts listings.
    void InjectListFailure(FaultTrigger when, UsbStatus status = USBIO_ERR_NO_BACKEND);

    const std::vector<BusEvent>& Events() const { return m_events; }
    std::vector<BusEvent> EventsOf(BusOp op) const;
    void ClearEvents();

    // Hotplug events: every plug-in (adding a device, Replug) and every unplug (an injected one
    // too) is reported to the watches, on the thread that makes it. Without hotplug support
    // WatchDevices fails with USBIO_ERR_NOT_SUPPORTED, as on a platform that has none.
    void SetHotplugSupported(bool supported);
    // Reports the device's latest plug-in (while it is plugged) or unplug once more, changing
    // nothing, as libusb may report an event twice.
    void RepeatHotplugEvent(SimDeviceId id);

    UsbStatus ListDevices(std::uint16_t vendorId, std::vector<std::shared_ptr<IUsbListedDevice>>& out) override;
    UsbStatus WatchDevices(std::uint16_t vendorId, UsbHotplugCallback callback,
                           std::unique_ptr<IUsbHotplugWatch>& out) override;

private:
    friend class SimHandle;
    friend class SimListedDevice;
    friend class SimHotplugWatch;
    struct Device;
    struct Attachment;
    struct Watch {
        int id;
        std::uint16_t vendorId;
        UsbHotplugCallback callback;
    };

    SimBus() = default;
    std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock<std::recursive_mutex>(m_mutex); }
    Device& At(SimDeviceId id) const;
    SimDeviceId Add(std::shared_ptr<VirtualLogger> logger, std::array<std::uint8_t, 18> descriptor,
                    const std::string& portPath);
    void Plug(Device& device);
    static int AddressOf(const Attachment& attachment);
    void Log(SimDeviceId id, BusOp op, std::uint16_t value, UsbStatus status);
    void Announce(const Device& device, const Attachment& attachment, bool arrived);
    void EndWatch(int id);

    // Recursive: an injected unplug happens inside a transfer that holds the lock.
    mutable std::recursive_mutex m_mutex;
    std::vector<std::unique_ptr<Device>> m_devices;
    std::vector<BusEvent> m_events;
    int m_nextSlot = 0;
    ArmedFault m_listFault;
    UsbStatus m_listFaultStatus = USBIO_ERR_SUCCESS;
    bool m_hotplugSupported = true;
    std::vector<Watch> m_watches;
    int m_nextWatch = 0;
};

}  // namespace kx470
