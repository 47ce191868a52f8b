// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The result of every operation of the USB layer: 0 for success, anything else names the
// failure. The logger link above only tells zero from non-zero; the distinct codes exist for
// diagnostics (the command line tool tells "not found" from "access denied").

#include <cstdint>

namespace kx470 {

using UsbStatus = std::uint32_t;

inline constexpr UsbStatus USBIO_ERR_SUCCESS = 0x00000000;
inline constexpr UsbStatus USBIO_ERR_TIMEOUT = 0xE000100C;

// Our own codes. They live in one block so that a status seen in a log is recognisable.
inline constexpr UsbStatus USBIO_ERR_NO_SUCH_INSTANCE = 0xE0001101;  // past the end of the list
inline constexpr UsbStatus USBIO_ERR_ALREADY_OPEN = 0xE0001102;
inline constexpr UsbStatus USBIO_ERR_NOT_OPEN = 0xE0001103;
inline constexpr UsbStatus USBIO_ERR_NOT_BOUND = 0xE0001104;
inline constexpr UsbStatus USBIO_ERR_ACCESS_DENIED = 0xE0001105;
inline constexpr UsbStatus USBIO_ERR_NO_DEVICE = 0xE0001106;  // unplugged
inline constexpr UsbStatus USBIO_ERR_STALL = 0xE0001107;
inline constexpr UsbStatus USBIO_ERR_IO = 0xE0001108;
inline constexpr UsbStatus USBIO_ERR_BUSY = 0xE0001109;
inline constexpr UsbStatus USBIO_ERR_INVALID_PARAMETER = 0xE000110A;
inline constexpr UsbStatus USBIO_ERR_NOT_FOUND = 0xE000110B;  // no such configuration/endpoint
inline constexpr UsbStatus USBIO_ERR_OVERFLOW = 0xE000110C;
inline constexpr UsbStatus USBIO_ERR_NO_MEMORY = 0xE000110D;
inline constexpr UsbStatus USBIO_ERR_NOT_SUPPORTED = 0xE000110E;
inline constexpr UsbStatus USBIO_ERR_INTERRUPTED = 0xE000110F;
inline constexpr UsbStatus USBIO_ERR_NO_BACKEND = 0xE0001110;  // the USB library could not start
inline constexpr UsbStatus USBIO_ERR_OTHER = 0xE00011FF;

// A short English reason for a status, for logs and the command line. Never null.
const char* UsbStatusText(UsbStatus status);

}  // namespace kx470
