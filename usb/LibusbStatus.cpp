// SPDX-License-Identifier: GPL-3.0-or-later
#include "usb/LibusbStatus.h"

#include <libusb.h>

namespace kx470 {

// Maps a libusb return value to the program's own status, keeping only success or the kind of
// failure. A positive count such as 3 becomes plain success, so a caller that needs the count has
// to keep the raw value.
UsbStatus UsbStatusFromLibusb(int libusbError) {
    if (libusbError >= 0) return USBIO_ERR_SUCCESS;  // some calls return a count on success
    switch (libusbError) {
        case LIBUSB_ERROR_IO: return USBIO_ERR_IO;
        case LIBUSB_ERROR_INVALID_PARAM: return USBIO_ERR_INVALID_PARAMETER;
        case LIBUSB_ERROR_ACCESS: return USBIO_ERR_ACCESS_DENIED;
        case LIBUSB_ERROR_NO_DEVICE: return USBIO_ERR_NO_DEVICE;
        case LIBUSB_ERROR_NOT_FOUND: return USBIO_ERR_NOT_FOUND;
        case LIBUSB_ERROR_BUSY: return USBIO_ERR_BUSY;
        case LIBUSB_ERROR_TIMEOUT: return USBIO_ERR_TIMEOUT;
        case LIBUSB_ERROR_OVERFLOW: return USBIO_ERR_OVERFLOW;
        case LIBUSB_ERROR_PIPE: return USBIO_ERR_STALL;
        case LIBUSB_ERROR_INTERRUPTED: return USBIO_ERR_INTERRUPTED;
        case LIBUSB_ERROR_NO_MEM: return USBIO_ERR_NO_MEMORY;
        case LIBUSB_ERROR_NOT_SUPPORTED: return USBIO_ERR_NOT_SUPPORTED;
        // Takes LIBUSB_ERROR_OTHER and every negative code without a case above, so an unfamiliar
        // failure still comes back as a failure.
        default: return USBIO_ERR_OTHER;
    }
}

}  // namespace kx470
