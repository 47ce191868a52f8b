// SPDX-License-Identifier: GPL-3.0-or-later
#include "usb/LibusbBackend.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include <libusb.h>

#include "usb/LibusbContext.h"
#include "usb/LibusbDevice.h"
#include "usb/LibusbHotplug.h"
#include "usb/LibusbStatus.h"

namespace kx470 {

namespace {

// A device found by a listing; holds a reference so that it stays valid for as long as the
// list does, even when it is unplugged meanwhile (opening it then fails with "no device").
class LibusbListedDevice final : public IUsbListedDevice {
public:
    LibusbListedDevice(std::shared_ptr<LibusbContext> context, libusb_device* device, UsbDeviceLocation location)
        : m_context(std::move(context)), m_device(libusb_ref_device(device)), m_location(std::move(location)) {}
    // The body runs before the members are destroyed, so the reference is dropped while m_context
    // still keeps libusb running.
    ~LibusbListedDevice() override { libusb_unref_device(m_device); }
    LibusbListedDevice(const LibusbListedDevice&) = delete;
    LibusbListedDevice& operator=(const LibusbListedDevice&) = delete;

    UsbStatus PeekDeviceDescriptor(UsbDeviceDescriptor& out) const override {
        libusb_device_descriptor d{};
        const int rc = libusb_get_device_descriptor(m_device, &d);
        if (rc != LIBUSB_SUCCESS) return UsbStatusFromLibusb(rc);
        out = WireDeviceDescriptor(d);
        return USBIO_ERR_SUCCESS;
    }

    UsbDeviceLocation Location() const override { return m_location; }

    // Asks the context's register first, so a device that is already open yields its existing
    // LibusbDevice and no second libusb_open. On failure out is left as it was.
    UsbStatus Open(std::shared_ptr<IUsbDevice>& out) override {
        if (auto existing = m_context->FindOpen(m_device)) {
            out = std::move(existing);
            return USBIO_ERR_SUCCESS;
        }
        libusb_device_handle* handle = nullptr;
        const int rc = libusb_open(m_device, &handle);
        if (rc != LIBUSB_SUCCESS) return UsbStatusFromLibusb(rc);
        // The new object takes over the handle and closes it in its destructor; its share of the
        // context keeps libusb running until then.
        auto device = std::make_shared<LibusbDevice>(m_context, handle);
        // The register stores a weak pointer, so the device stays open only as long as callers
        // hold what out receives.
        m_context->RememberOpen(m_device, device);
        out = std::move(device);
        return USBIO_ERR_SUCCESS;
    }

private:
    std::shared_ptr<LibusbContext> m_context;
    libusb_device* m_device;
    UsbDeviceLocation m_location;
};

class LibusbBackend final : public IUsbBackend {
public:
    // An empty list with a success status means that no device matched; when libusb cannot start
    // or list, out is empty too, but the status carries the error.
    UsbStatus ListDevices(std::uint16_t vendorId, std::vector<std::shared_ptr<IUsbListedDevice>>& out) override {
        out.clear();
        UsbStatus status = USBIO_ERR_SUCCESS;
        libusb_context* context = m_context->Get(status);
        if (context == nullptr) return status;

        libusb_device** all = nullptr;
        const ssize_t count = libusb_get_device_list(context, &all);
        // A negative count is a libusb error code, and no list was allocated, so there is nothing
        // to free.
        if (count < 0) return UsbStatusFromLibusb(static_cast<int>(count));

        // The device pointers here are borrowed from the list and hold no reference of their own.
        struct Found {
            int bus;
            int address;
            libusb_device* device;
        };
        std::vector<Found> found;
        for (ssize_t i = 0; i < count; ++i) {
            libusb_device_descriptor d{};
            // Reading the cached descriptor needs no open, so unrelated devices stay untouched.
            if (libusb_get_device_descriptor(all[i], &d) != LIBUSB_SUCCESS || d.idVendor != vendorId) continue;
            found.push_back({libusb_get_bus_number(all[i]), libusb_get_device_address(all[i]), all[i]});
        }
        // Orders by bus, then by address within a bus: bus 1 address 12 comes before bus 2 address
        // 3.
        std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
            return std::tie(a.bus, a.address) < std::tie(b.bus, b.address);
        });
        for (const Found& f : found)
            out.push_back(std::make_shared<LibusbListedDevice>(m_context, f.device, LibusbLocation(f.device)));
        // The 1 also drops the list's own reference on each device. This must come after the loop
        // above, where each listed device takes its own reference; otherwise the matches could be
        // freed while still in use.
        libusb_free_device_list(all, 1);
        return USBIO_ERR_SUCCESS;
    }

    // Starts libusb if no listing has done so yet. out is cleared first, so a failed start leaves
    // no earlier watch in place.
    UsbStatus WatchDevices(std::uint16_t vendorId, UsbHotplugCallback callback,
                           std::unique_ptr<IUsbHotplugWatch>& out) override {
        out.reset();
        UsbStatus status = USBIO_ERR_SUCCESS;
        libusb_context* context = m_context->Get(status);
        if (context == nullptr) return status;
        return StartLibusbHotplug(m_context, context, vendorId, std::move(callback), out);
    }

private:
    // Shared with each listed and opened device, so these may outlive the backend itself.
    std::shared_ptr<LibusbContext> m_context = std::make_shared<LibusbContext>();
};

}  // namespace

// Each call makes a separate context and register, so open handles are not shared between two
// backends.
std::shared_ptr<IUsbBackend> MakeLibusbBackend() { return std::make_shared<LibusbBackend>(); }

}  // namespace kx470
