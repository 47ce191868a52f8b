// SPDX-License-Identifier: GPL-3.0-or-later
#include "usb/LibusbHotplug.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <libusb.h>

#include "usb/LibusbDevice.h"
#include "usb/LibusbStatus.h"

namespace kx470 {

UsbDeviceLocation LibusbLocation(libusb_device* device) {
    UsbDeviceLocation location;
    location.bus = libusb_get_bus_number(device);
    location.address = libusb_get_device_address(device);
    // USB allows at most 7 tiers of hubs; the array has room to spare.
    std::uint8_t numbers[16];
    const int count = libusb_get_port_numbers(device, numbers, sizeof numbers);
    std::vector<int> ports;
    for (int i = 0; i < count; ++i) ports.push_back(numbers[i]);
    location.portPath = UsbPortPath(location.bus, ports);
    return location;
}

namespace {

// What libusb's callback reaches through its user data. libusb lets go of its lock while it
// calls a callback, so one may still be under way on another thread when the watch has
// deregistered: the target is kept with the context until libusb exits, and a watch that is
// gone empties it.
struct HotplugTarget {
    std::mutex mutex;
    UsbHotplugCallback callback;
};

int LIBUSB_CALL OnHotplug(libusb_context* /*libusb*/, libusb_device* device, libusb_hotplug_event event,
                          void* userData) {
    UsbHotplugEvent reported;
    reported.arrived = event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED;
    reported.location = LibusbLocation(device);
    libusb_device_descriptor d{};
    if (libusb_get_device_descriptor(device, &d) == LIBUSB_SUCCESS) reported.descriptor = WireDeviceDescriptor(d);
    auto* target = static_cast<HotplugTarget*>(userData);
    std::lock_guard<std::mutex> lock(target->mutex);
    if (target->callback) target->callback(reported);
    return 0;  // stay registered
}

class LibusbHotplugWatch final : public IUsbHotplugWatch {
public:
    LibusbHotplugWatch(std::shared_ptr<LibusbContext> context, libusb_context* libusb,
                       std::shared_ptr<HotplugTarget> target, libusb_hotplug_callback_handle handle)
        : m_context(std::move(context)), m_libusb(libusb), m_target(std::move(target)), m_handle(handle) {
        m_thread = std::thread([this] {
            // Transfers on other threads handle events too while they wait; whichever thread
            // holds libusb's event lock delivers the hotplug events. The time-out only bounds
            // how long a missed interruption could keep this thread.
            while (!m_stop.load()) {
                timeval timeout{0, 250'000};
                libusb_handle_events_timeout_completed(m_libusb, &timeout, nullptr);
            }
        });
    }

    ~LibusbHotplugWatch() override {
        {
            std::lock_guard<std::mutex> lock(m_target->mutex);
            m_target->callback = nullptr;
        }
        libusb_hotplug_deregister_callback(m_libusb, m_handle);
        m_stop.store(true);
        libusb_interrupt_event_handler(m_libusb);
        m_thread.join();
    }

    LibusbHotplugWatch(const LibusbHotplugWatch&) = delete;
    LibusbHotplugWatch& operator=(const LibusbHotplugWatch&) = delete;

private:
    std::shared_ptr<LibusbContext> m_context;
    libusb_context* m_libusb;
    std::shared_ptr<HotplugTarget> m_target;
    libusb_hotplug_callback_handle m_handle;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace

UsbStatus StartLibusbHotplug(const std::shared_ptr<LibusbContext>& context, libusb_context* libusb,
                             std::uint16_t vendorId, UsbHotplugCallback callback,
                             std::unique_ptr<IUsbHotplugWatch>& out) {
    out.reset();
    if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) == 0) return USBIO_ERR_NOT_SUPPORTED;
    auto target = std::make_shared<HotplugTarget>();
    target->callback = std::move(callback);
    context->Keep(target);
    libusb_hotplug_callback_handle handle = 0;
    // ENUMERATE: the devices present are reported now, from within the registration.
    const int rc = libusb_hotplug_register_callback(
        libusb, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT, LIBUSB_HOTPLUG_ENUMERATE,
        vendorId, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, OnHotplug, target.get(), &handle);
    if (rc != LIBUSB_SUCCESS) {
        std::lock_guard<std::mutex> lock(target->mutex);
        target->callback = nullptr;
        return UsbStatusFromLibusb(rc);
    }
    out = std::make_unique<LibusbHotplugWatch>(context, libusb, std::move(target), handle);
    return USBIO_ERR_SUCCESS;
}

}  // namespace kx470
