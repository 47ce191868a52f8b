// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device object CUsbIo: opens one instance of a device list, reads its descriptor and
// selects its configuration (the pipes that move bulk data are CUsbIoPipe, UsbIoPipe.h).
// Every operation returns a UsbStatus, 0 on success. It works on whatever backend it was built
// with and closes itself when destroyed while open.

#include <array>
#include <cstdint>
#include <memory>

#include "usb/UsbBackend.h"
#include "usb/UsbDeviceList.h"
#include "usb/UsbStatus.h"

namespace kx470 {

// One entry of a configuration request. The maximum transfer size has no equivalent on
// libusb, where no driver splits transfers into requests of a set size; the device object
// accepts it and ignores it.
struct UsbInterfaceSetting {
    std::uint16_t interfaceIndex = 0;
    std::uint16_t alternateSettingIndex = 0;
    std::uint32_t maximumTransferSize = 0;
};

inline constexpr int kUsbMaxInterfaces = 32;

// The select-configuration request: 260 bytes, laid out as the device object expects it.
struct UsbSetConfiguration {
    std::uint16_t configurationIndex = 0;
    std::uint16_t numberOfInterfaces = 0;
    std::array<UsbInterfaceSetting, kUsbMaxInterfaces> interfaceList{};
};
static_assert(sizeof(UsbSetConfiguration) == 260, "the request has a fixed layout");

class CUsbIo {
public:
    explicit CUsbIo(std::shared_ptr<IUsbBackend> backend);
    ~CUsbIo();
    CUsbIo(const CUsbIo&) = delete;
    CUsbIo& operator=(const CUsbIo&) = delete;

    // The present instances of a kind of device; null when no list can be made.
    UsbDeviceListHandle CreateDeviceList(const UsbDeviceClass& deviceClass);
    static void DestroyDeviceList(UsbDeviceListHandle& list);

    // Opens instance `number` of `list`; with a null list, of a list made just for this call.
    // Fails with USBIO_ERR_ALREADY_OPEN when open, USBIO_ERR_NO_SUCH_INSTANCE past the end.
    // A failed open leaves the object closed.
    UsbStatus Open(int number, const UsbDeviceListHandle& list, const UsbDeviceClass& deviceClass);
    bool IsOpen() const { return m_device != nullptr; }
    void Close();

    UsbStatus GetDeviceDescriptor(UsbDeviceDescriptor& out);
    // Selects the configuration, then claims every interface listed and sets its alternate
    // setting. Stops at the first step that fails and returns its status.
    UsbStatus SetConfiguration(const UsbSetConfiguration& request);

    // The open instance, shared with the pipes bound to it; null when closed.
    const std::shared_ptr<IUsbDevice>& Device() const { return m_device; }

private:
    std::shared_ptr<IUsbBackend> m_backend;
    std::shared_ptr<IUsbDevice> m_device;
};

}  // namespace kx470
