// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Translation of libusb's error codes (enum libusb_error) into our statuses.

#include "usb/UsbStatus.h"

namespace kx470 {

UsbStatus UsbStatusFromLibusb(int libusbError);

}  // namespace kx470
