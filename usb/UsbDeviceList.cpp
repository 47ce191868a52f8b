// SPDX-License-Identifier: GPL-3.0-or-later
#include "usb/UsbDeviceList.h"

#include <cctype>
#include <utility>

namespace kx470 {

// Builds and checks port paths, and gives access by number to a list of devices. The list takes
// over the vector it is built from and does not reorder it afterwards, so a number means the same
// device for the list's lifetime. Each lookup checks the number first and leaves out untouched
// when it is outside the list.
std::string UsbPortPath(int bus, const std::vector<int>& ports) {
    if (ports.empty()) return "usb" + std::to_string(bus);
    std::string path = std::to_string(bus);
    char separator = '-';
    for (const int port : ports) {
        path += separator;
        path += std::to_string(port);
        // Only the first port follows a dash: bus 1 with ports 4 and 2 grows from "1" to "1-4" to
        // "1-4.2".
        separator = '.';
    }
    return path;
}

bool IsUsbPortPath(const std::string& text) {
    // Numbers separated by one '-' and then '.'s: "1-4", "2-1.3.4".
    bool digitBefore = false;
    bool dashSeen = false;
    for (const char c : text) {
        // The cast matters because isdigit is undefined for negative values, which a plain char
        // can hold.
        if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
            digitBefore = true;
        } else if ((c == '-' && !dashSeen) || (c == '.' && dashSeen)) {
            if (!digitBefore) return false;
            dashSeen = true;
            digitBefore = false;
        } else {
            return false;
        }
    }
    // Refuses "12", which has no dash, and "1-4.", which ends on a separator.
    return dashSeen && digitBefore;
}

UsbDeviceList::UsbDeviceList(std::vector<std::shared_ptr<IUsbListedDevice>> devices) : m_devices(std::move(devices)) {}

UsbStatus UsbDeviceList::PeekDeviceDescriptor(int number, UsbDeviceDescriptor& out) const {
    if (number < 0 || number >= Size()) return USBIO_ERR_NO_SUCH_INSTANCE;
    return m_devices[static_cast<std::size_t>(number)]->PeekDeviceDescriptor(out);
}

UsbStatus UsbDeviceList::Location(int number, UsbDeviceLocation& out) const {
    if (number < 0 || number >= Size()) return USBIO_ERR_NO_SUCH_INSTANCE;
    out = m_devices[static_cast<std::size_t>(number)]->Location();
    return USBIO_ERR_SUCCESS;
}

UsbStatus UsbDeviceList::Open(int number, std::shared_ptr<IUsbDevice>& out) const {
    if (number < 0 || number >= Size()) return USBIO_ERR_NO_SUCH_INSTANCE;
    return m_devices[static_cast<std::size_t>(number)]->Open(out);
}

}  // namespace kx470
