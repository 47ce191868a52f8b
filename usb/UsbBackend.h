// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The seam under CUsbIo/CUsbIoPipe: whatever actually reaches a device. The product runs on
// libusb (LibusbBackend.h); tests, the demo and the emulation run on a simulated bus. The
// objects above never learn which one they talk to.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "usb/UsbStatus.h"

namespace kx470 {

// The standard 18-byte USB device descriptor, exactly as on the wire (little-endian fields).
using UsbDeviceDescriptor = std::array<std::uint8_t, 18>;

inline std::uint16_t DescriptorWord(const UsbDeviceDescriptor& d, std::size_t offset) {
    return static_cast<std::uint16_t>(d[offset] | (d[offset + 1] << 8));
}
inline std::uint16_t DescriptorVendorId(const UsbDeviceDescriptor& d) { return DescriptorWord(d, 8); }
inline std::uint16_t DescriptorProductId(const UsbDeviceDescriptor& d) { return DescriptorWord(d, 10); }
inline std::uint16_t DescriptorBcdDevice(const UsbDeviceDescriptor& d) { return DescriptorWord(d, 12); }

// One open device instance. It is shared: the device object and every pipe on the same
// instance hold the same handle, because on Linux only one open file may claim an interface.
// Claimed interfaces are released and the device closed when the last holder lets go.
class IUsbDevice {
public:
    virtual ~IUsbDevice() = default;

    virtual UsbStatus ReadDeviceDescriptor(UsbDeviceDescriptor& out) = 0;
    // Puts the device into the configuration with this index (not bConfigurationValue).
    virtual UsbStatus SelectConfiguration(std::uint8_t configurationIndex) = 0;
    // Claiming an interface this handle already holds succeeds.
    virtual UsbStatus ClaimInterface(std::uint8_t interfaceNumber) = 0;
    virtual UsbStatus SetAlternateSetting(std::uint8_t interfaceNumber, std::uint8_t alternateSetting) = 0;
    // Checks that a bulk endpoint with this address exists on an interface this handle has
    // claimed, in its current alternate setting, so that transfers on it can run.
    virtual UsbStatus BindEndpoint(std::uint8_t endpointAddress) = 0;
    virtual UsbStatus ClearHalt(std::uint8_t endpointAddress) = 0;
    // Synchronous bulk transfers. length: in, bytes to move; out, bytes moved (also on failure).
    // On a time-out the request is cancelled and the cancellation finished before returning.
    virtual UsbStatus BulkWrite(std::uint8_t endpointAddress, const std::uint8_t* data, std::uint32_t& length,
                                std::uint32_t timeoutMs) = 0;
    virtual UsbStatus BulkRead(std::uint8_t endpointAddress, std::uint8_t* data, std::uint32_t& length,
                               std::uint32_t timeoutMs) = 0;
};

// Where a device is plugged in. The address is the one the bus gave it and changes at every
// plug-in; the port path names the chain of hub ports from the bus, "bus-port.port..." as
// Linux names it ("1-4.2"), and stays the same when the device comes back to the same port.
struct UsbDeviceLocation {
    int bus = 0;
    int address = 0;
    std::string portPath;
};

// The port path of a device on bus `bus` behind these ports, outermost first: "1-4.2". With
// no ports (a bus's root hub) it is the root hub's name, "usb1".
std::string UsbPortPath(int bus, const std::vector<int>& ports);

// Whether text has the form of a port path: "bus-port", then ".port" for every further hub.
bool IsUsbPortPath(const std::string& text);

// One device as a listing found it. Peeking and the location need no open; opening a device
// that is already open through the same backend hands back the handle already in use.
class IUsbListedDevice {
public:
    virtual ~IUsbListedDevice() = default;
    virtual UsbStatus PeekDeviceDescriptor(UsbDeviceDescriptor& out) const = 0;
    virtual UsbDeviceLocation Location() const = 0;
    virtual UsbStatus Open(std::shared_ptr<IUsbDevice>& out) = 0;
};

// A device that arrived or left, as a hotplug event tells it. A departure carries the location
// and descriptor the device had.
struct UsbHotplugEvent {
    bool arrived = true;
    UsbDeviceLocation location;
    UsbDeviceDescriptor descriptor{};
};

// Takes hotplug events. It runs on whichever thread the backend delivers them on, possibly one
// in the middle of a transfer, so it only records the event and returns.
using UsbHotplugCallback = std::function<void(const UsbHotplugEvent&)>;

// A running hotplug watch. Once it is destroyed its callback is not called again.
class IUsbHotplugWatch {
public:
    virtual ~IUsbHotplugWatch() = default;
};

class IUsbBackend {
public:
    virtual ~IUsbBackend() = default;
    // The present devices whose idVendor is vendorId, in a stable order (bus, then address).
    // Devices of other vendors are never opened: opening them fails for a normal user and
    // would end a search that stops at the first instance it cannot open.
    virtual UsbStatus ListDevices(std::uint16_t vendorId, std::vector<std::shared_ptr<IUsbListedDevice>>& out) = 0;

    // Reports every arrival and departure of vendorId's devices to callback until out is
    // destroyed, starting with the devices present, each as an arrival (called before this
    // returns). The same event may come twice, and a departure may come for a device whose
    // arrival never did. USBIO_ERR_NOT_SUPPORTED where the platform has no hotplug events:
    // then only listing again tells what changed.
    virtual UsbStatus WatchDevices(std::uint16_t /*vendorId*/, UsbHotplugCallback /*callback*/,
                                   std::unique_ptr<IUsbHotplugWatch>& out) {
        out.reset();
        return USBIO_ERR_NOT_SUPPORTED;
    }
};

}  // namespace kx470
