// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A snapshot of the present instances of one kind of device, numbered from 0. CUsbIo hands it
// out as a handle (null when no list could be made); instances are opened by their number.

#include <memory>
#include <vector>

#include "usb/UsbBackend.h"

namespace kx470 {

// The kind of device a list holds. On USB under Linux there is no driver interface class to
// list by, so the kind is the vendor: the list holds that vendor's devices.
struct UsbDeviceClass {
    std::uint16_t vendorId = 0;
};

class UsbDeviceList {
public:
    explicit UsbDeviceList(std::vector<std::shared_ptr<IUsbListedDevice>> devices);

    int Size() const { return static_cast<int>(m_devices.size()); }
    // USBIO_ERR_NO_SUCH_INSTANCE when number is outside the list.
    UsbStatus PeekDeviceDescriptor(int number, UsbDeviceDescriptor& out) const;
    UsbStatus Location(int number, UsbDeviceLocation& out) const;
    UsbStatus Open(int number, std::shared_ptr<IUsbDevice>& out) const;

private:
    std::vector<std::shared_ptr<IUsbListedDevice>> m_devices;
};

using UsbDeviceListHandle = std::shared_ptr<UsbDeviceList>;

}  // namespace kx470
