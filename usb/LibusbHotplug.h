// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// libusb's hotplug events behind the backend seam. libusb delivers them from its event
// handling, which nothing runs unless asked: the watch runs it on a thread of its own.

#include <memory>

#include "usb/LibusbContext.h"
#include "usb/UsbBackend.h"

struct libusb_context;
struct libusb_device;

namespace kx470 {

// Where libusb found the device: its bus, address and the hub ports between it and the bus,
// read from the device's place in sysfs without opening it.
UsbDeviceLocation LibusbLocation(libusb_device* device);

// Registers for vendorId's devices, the present ones reported first, and starts the thread
// that handles libusb's events. USBIO_ERR_NOT_SUPPORTED when libusb has no hotplug on this
// platform.
UsbStatus StartLibusbHotplug(const std::shared_ptr<LibusbContext>& context, libusb_context* libusb,
                             std::uint16_t vendorId, UsbHotplugCallback callback,
                             std::unique_ptr<IUsbHotplugWatch>& out);

}  // namespace kx470
