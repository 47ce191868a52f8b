// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The libusb context behind one backend, started on first use, and the register of open
// devices that lets every pipe of an instance share one handle. Everything that holds a libusb
// object also holds this context, so libusb_exit runs only after the last of them is gone.

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "usb/UsbBackend.h"

struct libusb_context;
struct libusb_device;

namespace kx470 {

class LibusbContext {
public:
    LibusbContext() = default;
    ~LibusbContext();
    LibusbContext(const LibusbContext&) = delete;
    LibusbContext& operator=(const LibusbContext&) = delete;

    // Starts libusb if it is not running yet; null when it cannot start.
    libusb_context* Get(UsbStatus& status);

    // The open handle of a device, or null. Stale entries are dropped on the way.
    std::shared_ptr<IUsbDevice> FindOpen(libusb_device* device);
    void RememberOpen(libusb_device* device, const std::shared_ptr<IUsbDevice>& handle);

    // Keeps an object that libusb holds a pointer to (a hotplug callback's user data) until
    // libusb has exited.
    void Keep(std::shared_ptr<void> object);

private:
    std::mutex m_mutex;
    libusb_context* m_context = nullptr;
    std::map<libusb_device*, std::weak_ptr<IUsbDevice>> m_open;
    std::vector<std::shared_ptr<void>> m_kept;
};

}  // namespace kx470
