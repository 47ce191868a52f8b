// SPDX-License-Identifier: GPL-3.0-or-later
#include "usb/LibusbContext.h"

#include <libusb.h>

#include "usb/LibusbStatus.h"

namespace kx470 {

// libusb_exit runs in the body, before m_kept is destroyed, so the kept objects are still alive
// while libusb shuts down.
LibusbContext::~LibusbContext() {
    if (m_context != nullptr) libusb_exit(m_context);
}

libusb_context* LibusbContext::Get(UsbStatus& status) {
    // Holding the lock across the start keeps two first callers from both running libusb_init.
    std::lock_guard<std::mutex> lock(m_mutex);
    status = USBIO_ERR_SUCCESS;
    if (m_context == nullptr) {
        // A failed start is tried again next time: the cause (no USB file system mounted yet,
        // say) may have gone away.
        const int rc = libusb_init(&m_context);
        if (rc != LIBUSB_SUCCESS) {
            m_context = nullptr;
            status = USBIO_ERR_NO_BACKEND;
        }
    }
    return m_context;
}

std::shared_ptr<IUsbDevice> LibusbContext::FindOpen(libusb_device* device) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_open.begin(); it != m_open.end();) {
        if (it->second.expired())
            it = m_open.erase(it);
        else
            ++it;
    }
    auto it = m_open.find(device);
    // lock() can still give null if the last owner let go after the sweep above.
    return it == m_open.end() ? nullptr : it->second.lock();
}

void LibusbContext::Keep(std::shared_ptr<void> object) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_kept.push_back(std::move(object));
}

// Stored weakly because the device itself holds this context: a strong pointer would form a cycle,
// and neither would ever be destroyed.
void LibusbContext::RememberOpen(libusb_device* device, const std::shared_ptr<IUsbDevice>& handle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open[device] = handle;
}

}  // namespace kx470
