// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The loggers attached to a bus, found by their listed descriptors alone: none is opened, so
// a logger that this user may not open, or that another program holds, is listed all the same.

#include <cstdint>
#include <memory>
#include <vector>

#include "usb/UsbBackend.h"

namespace kx470 {

struct AttachedLogger {
    UsbDeviceLocation location;
    std::uint16_t bcdDevice = 0;
};

// Every device of the logger's vendor and product on the bus, in the listing's order (bus,
// then address). USBIO_ERR_NO_BACKEND when no list can be made; an empty bus is a success.
UsbStatus ListAttachedLoggers(const std::shared_ptr<IUsbBackend>& backend, std::vector<AttachedLogger>& out);

}  // namespace kx470
