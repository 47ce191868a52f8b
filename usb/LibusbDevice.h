// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One open libusb device handle, shared by the device object and its pipes. Releases the
// interfaces it claimed and closes the handle when the last holder lets go; after an unplug
// the handle still has to be closed, so this runs then too.

#include <map>
#include <memory>
#include <set>

#include "usb/LibusbContext.h"
#include "usb/UsbBackend.h"

struct libusb_device_handle;
struct libusb_device_descriptor;

namespace kx470 {

// libusb keeps a device descriptor in host order, field by field; this puts every field back
// into its 18-byte wire form, so that callers decode it the same way on every backend.
UsbDeviceDescriptor WireDeviceDescriptor(const libusb_device_descriptor& d);

class LibusbDevice final : public IUsbDevice {
public:
    LibusbDevice(std::shared_ptr<LibusbContext> context, libusb_device_handle* handle);
    ~LibusbDevice() override;
    LibusbDevice(const LibusbDevice&) = delete;
    LibusbDevice& operator=(const LibusbDevice&) = delete;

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
    UsbStatus Bulk(std::uint8_t endpointAddress, std::uint8_t* data, std::uint32_t& length, std::uint32_t timeoutMs);

    std::shared_ptr<LibusbContext> m_context;
    libusb_device_handle* m_handle;
    std::set<std::uint8_t> m_claimed;
    std::map<std::uint8_t, std::uint8_t> m_alternateSetting;  // per claimed interface; absent = 0
};

}  // namespace kx470
