// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The backend that reaches real devices through libusb-1.0. It is the default everywhere.
// Building it touches no USB: libusb starts on the first listing.

#include <memory>

#include "usb/UsbBackend.h"

namespace kx470 {

std::shared_ptr<IUsbBackend> MakeLibusbBackend();

}  // namespace kx470
