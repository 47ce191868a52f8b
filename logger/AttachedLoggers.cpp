// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/AttachedLoggers.h"

#include "logger/ProtocolConstants.h"
#include "usb/UsbIo.h"

namespace kx470 {

// Asks for a device list by vendor, then keeps the entries whose peeked descriptor also carries
// the logger's product; out is emptied first, so a failure leaves no stale entries.
UsbStatus ListAttachedLoggers(const std::shared_ptr<IUsbBackend>& backend, std::vector<AttachedLogger>& out) {
    out.clear();
    CUsbIo io(backend);
    const UsbDeviceListHandle list = io.CreateDeviceList(UsbDeviceClass{kVendorId});
    if (!list) return USBIO_ERR_NO_BACKEND;
    for (int i = 0; i < list->Size(); ++i) {
        UsbDeviceDescriptor descriptor{};
        // An unreadable descriptor drops only its own entry, and the call still succeeds.
        if (list->PeekDeviceDescriptor(i, descriptor) != USBIO_ERR_SUCCESS) continue;
        // The list was requested by vendor alone, so the product must be tested here.
        if (DescriptorVendorId(descriptor) != kVendorId || DescriptorProductId(descriptor) != kProductId) continue;
        AttachedLogger logger;
        list->Location(i, logger.location);
        logger.bcdDevice = DescriptorBcdDevice(descriptor);
        out.push_back(std::move(logger));
    }
    return USBIO_ERR_SUCCESS;
}

}  // namespace kx470
