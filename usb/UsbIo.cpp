// SPDX-License-Identifier: GPL-3.0-or-later
#include "usb/UsbIo.h"

#include <utility>

namespace kx470 {

// Opens one device through the backend and configures it, holding the open device as a shared
// pointer that also serves as the open flag. Control runs from listing to opening by number to
// SetConfiguration, and the calls that need a device refuse to run before Open has succeeded.
// Close only gives up this object's share.
CUsbIo::CUsbIo(std::shared_ptr<IUsbBackend> backend) : m_backend(std::move(backend)) {}

CUsbIo::~CUsbIo() { Close(); }

UsbDeviceListHandle CUsbIo::CreateDeviceList(const UsbDeviceClass& deviceClass) {
    if (!m_backend) return nullptr;
    std::vector<std::shared_ptr<IUsbListedDevice>> devices;
    if (m_backend->ListDevices(deviceClass.vendorId, devices) != USBIO_ERR_SUCCESS) return nullptr;
    return std::make_shared<UsbDeviceList>(std::move(devices));
}

void CUsbIo::DestroyDeviceList(UsbDeviceListHandle& list) { list.reset(); }

UsbStatus CUsbIo::Open(int number, const UsbDeviceListHandle& list, const UsbDeviceClass& deviceClass) {
    if (IsOpen()) return USBIO_ERR_ALREADY_OPEN;
    // This copy keeps a caller's list alive during the call; a list made here is dropped on
    // return.
    UsbDeviceListHandle own = list;
    if (!own) {
        own = CreateDeviceList(deviceClass);
        // A missing backend and a failed listing both give a null list, so both end in this
        // status.
        if (!own) return USBIO_ERR_NO_BACKEND;
    }
    std::shared_ptr<IUsbDevice> device;
    const UsbStatus status = own->Open(number, device);
    if (status != USBIO_ERR_SUCCESS) return status;
    // A null device has to count as a failure even with a success status, since IsOpen tests the
    // pointer.
    if (!device) return USBIO_ERR_OTHER;
    m_device = std::move(device);
    return USBIO_ERR_SUCCESS;
}

void CUsbIo::Close() {
    // Dropping our share closes the instance once no pipe holds it any more.
    m_device.reset();
}

UsbStatus CUsbIo::GetDeviceDescriptor(UsbDeviceDescriptor& out) {
    if (!IsOpen()) return USBIO_ERR_NOT_OPEN;
    return m_device->ReadDeviceDescriptor(out);
}

UsbStatus CUsbIo::SetConfiguration(const UsbSetConfiguration& request) {
    if (!IsOpen()) return USBIO_ERR_NOT_OPEN;
    // The limit of 32 keeps the loop inside interfaceList. The index must fit a byte before the
    // cast: 0x100 would otherwise select configuration 0.
    if (request.numberOfInterfaces > kUsbMaxInterfaces || request.configurationIndex > 0xFF)
        return USBIO_ERR_INVALID_PARAMETER;
    UsbStatus status = m_device->SelectConfiguration(static_cast<std::uint8_t>(request.configurationIndex));
    if (status != USBIO_ERR_SUCCESS) return status;
    for (int i = 0; i < request.numberOfInterfaces; ++i) {
        const UsbInterfaceSetting& entry = request.interfaceList[static_cast<std::size_t>(i)];
        // Checked entry by entry, so a bad third entry is refused only after the first two have
        // been claimed and set. Nothing is rolled back on failure.
        if (entry.interfaceIndex > 0xFF || entry.alternateSettingIndex > 0xFF) return USBIO_ERR_INVALID_PARAMETER;
        // Interfaces are numbered from 0 in the order they appear, so index and number agree.
        const auto number = static_cast<std::uint8_t>(entry.interfaceIndex);
        // The claim has to come first, because libusb changes an alternate setting only on an
        // interface the handle has claimed.
        status = m_device->ClaimInterface(number);
        if (status != USBIO_ERR_SUCCESS) return status;
        status = m_device->SetAlternateSetting(number, static_cast<std::uint8_t>(entry.alternateSettingIndex));
        if (status != USBIO_ERR_SUCCESS) return status;
    }
    return USBIO_ERR_SUCCESS;
}

}  // namespace kx470
