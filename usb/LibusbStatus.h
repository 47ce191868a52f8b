#pragma once
// Translation of libusb's error codes (enum libusb_error) into our statuses.

#include "usb/UsbStatus.h"

namespace kx470 {

UsbStatus UsbStatusFromLibusb(int libusbError);

}  // namespace kx470
