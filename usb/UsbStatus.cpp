// SPDX-License-Identifier: GPL-3.0-or-later
#include "usb/UsbStatus.h"

namespace kx470 {

// Gives each status a short text through one switch. The texts are string literals, so the pointer
// stays valid for the whole run and must not be freed.
const char* UsbStatusText(UsbStatus status) {
    switch (status) {
        case USBIO_ERR_SUCCESS: return "success";
        case USBIO_ERR_TIMEOUT: return "timed out";
        case USBIO_ERR_NO_SUCH_INSTANCE: return "no such device instance";
        case USBIO_ERR_ALREADY_OPEN: return "already open";
        case USBIO_ERR_NOT_OPEN: return "not open";
        case USBIO_ERR_NOT_BOUND: return "pipe not bound";
        case USBIO_ERR_ACCESS_DENIED: return "access denied";
        case USBIO_ERR_NO_DEVICE: return "device unplugged";
        case USBIO_ERR_STALL: return "endpoint stalled";
        case USBIO_ERR_IO: return "input/output error";
        case USBIO_ERR_BUSY: return "device or interface busy";
        case USBIO_ERR_INVALID_PARAMETER: return "invalid parameter";
        case USBIO_ERR_NOT_FOUND: return "configuration or endpoint not found";
        // Happens, for example, when a device answers a 64-byte read with a 512-byte packet.
        case USBIO_ERR_OVERFLOW: return "device sent more data than requested";
        case USBIO_ERR_NO_MEMORY: return "out of memory";
        case USBIO_ERR_NOT_SUPPORTED: return "not supported";
        case USBIO_ERR_INTERRUPTED: return "interrupted";
        case USBIO_ERR_NO_BACKEND: return "USB library unavailable";
        case USBIO_ERR_OTHER: return "other USB error";
        // Catches values without a case above, so the result is never null. USBIO_ERR_OTHER has
        // its own text, which keeps an unclassified failure apart from a number that is no known
        // status.
        default: return "unknown USB status";
    }
}

}  // namespace kx470
