// SPDX-License-Identifier: GPL-3.0-or-later
#include "usb/LibusbDevice.h"

#include <climits>
#include <utility>

#include <libusb.h>

#include "usb/LibusbStatus.h"

namespace kx470 {

LibusbDevice::LibusbDevice(std::shared_ptr<LibusbContext> context, libusb_device_handle* handle)
    : m_context(std::move(context)), m_handle(handle) {}

LibusbDevice::~LibusbDevice() {
    for (const std::uint8_t number : m_claimed) libusb_release_interface(m_handle, number);
    libusb_close(m_handle);
}

UsbDeviceDescriptor WireDeviceDescriptor(const libusb_device_descriptor& d) {
    UsbDeviceDescriptor out{};
    auto put16 = [&out](std::size_t at, std::uint16_t v) {
        out[at] = static_cast<std::uint8_t>(v & 0xFF);
        out[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    out[0] = d.bLength;
    out[1] = d.bDescriptorType;
    put16(2, d.bcdUSB);
    out[4] = d.bDeviceClass;
    out[5] = d.bDeviceSubClass;
    out[6] = d.bDeviceProtocol;
    out[7] = d.bMaxPacketSize0;
    put16(8, d.idVendor);
    put16(10, d.idProduct);
    put16(12, d.bcdDevice);
    out[14] = d.iManufacturer;
    out[15] = d.iProduct;
    out[16] = d.iSerialNumber;
    out[17] = d.bNumConfigurations;
    return out;
}

UsbStatus LibusbDevice::ReadDeviceDescriptor(UsbDeviceDescriptor& out) {
    libusb_device_descriptor d{};
    const int rc = libusb_get_device_descriptor(libusb_get_device(m_handle), &d);
    if (rc != LIBUSB_SUCCESS) return UsbStatusFromLibusb(rc);
    out = WireDeviceDescriptor(d);
    return USBIO_ERR_SUCCESS;
}

UsbStatus LibusbDevice::SelectConfiguration(std::uint8_t configurationIndex) {
    libusb_config_descriptor* config = nullptr;
    int rc = libusb_get_config_descriptor(libusb_get_device(m_handle), configurationIndex, &config);
    if (rc != LIBUSB_SUCCESS) return UsbStatusFromLibusb(rc);
    const int wanted = config->bConfigurationValue;
    libusb_free_config_descriptor(config);

    // The kernel normally configures a device when it arrives. Setting the same configuration
    // again is a lightweight reset that would disturb the device for nothing, so skip it.
    int current = 0;
    rc = libusb_get_configuration(m_handle, &current);
    if (rc == LIBUSB_SUCCESS && current == wanted) return USBIO_ERR_SUCCESS;
    return UsbStatusFromLibusb(libusb_set_configuration(m_handle, wanted));
}

UsbStatus LibusbDevice::ClaimInterface(std::uint8_t interfaceNumber) {
    if (m_claimed.count(interfaceNumber) != 0) return USBIO_ERR_SUCCESS;
    // A kernel driver bound to the interface would make the claim fail with BUSY; let libusb
    // detach it for as long as we hold the interface. Not every platform supports that.
    libusb_set_auto_detach_kernel_driver(m_handle, 1);
    const int rc = libusb_claim_interface(m_handle, interfaceNumber);
    if (rc != LIBUSB_SUCCESS) return UsbStatusFromLibusb(rc);
    m_claimed.insert(interfaceNumber);
    return USBIO_ERR_SUCCESS;
}

UsbStatus LibusbDevice::SetAlternateSetting(std::uint8_t interfaceNumber, std::uint8_t alternateSetting) {
    const int rc = libusb_set_interface_alt_setting(m_handle, interfaceNumber, alternateSetting);
    if (rc != LIBUSB_SUCCESS) return UsbStatusFromLibusb(rc);
    m_alternateSetting[interfaceNumber] = alternateSetting;
    return USBIO_ERR_SUCCESS;
}

UsbStatus LibusbDevice::BindEndpoint(std::uint8_t endpointAddress) {
    libusb_config_descriptor* config = nullptr;
    const int rc = libusb_get_active_config_descriptor(libusb_get_device(m_handle), &config);
    if (rc != LIBUSB_SUCCESS) return UsbStatusFromLibusb(rc);  // NOT_FOUND when unconfigured
    UsbStatus status = USBIO_ERR_NOT_FOUND;
    for (int i = 0; i < config->bNumInterfaces && status != USBIO_ERR_SUCCESS; ++i) {
        const libusb_interface& ifc = config->interface[i];
        for (int a = 0; a < ifc.num_altsetting && status != USBIO_ERR_SUCCESS; ++a) {
            const libusb_interface_descriptor& alt = ifc.altsetting[a];
            if (m_claimed.count(alt.bInterfaceNumber) == 0) continue;
            const auto current = m_alternateSetting.find(alt.bInterfaceNumber);
            const std::uint8_t selected = current == m_alternateSetting.end() ? 0 : current->second;
            if (alt.bAlternateSetting != selected) continue;
            for (int e = 0; e < alt.bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor& ep = alt.endpoint[e];
                if (ep.bEndpointAddress == endpointAddress &&
                    (ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) == LIBUSB_TRANSFER_TYPE_BULK) {
                    status = USBIO_ERR_SUCCESS;
                    break;
                }
            }
        }
    }
    libusb_free_config_descriptor(config);
    return status;
}

UsbStatus LibusbDevice::ClearHalt(std::uint8_t endpointAddress) {
    return UsbStatusFromLibusb(libusb_clear_halt(m_handle, endpointAddress));
}

UsbStatus LibusbDevice::BulkWrite(std::uint8_t endpointAddress, const std::uint8_t* data, std::uint32_t& length,
                                  std::uint32_t timeoutMs) {
    // libusb takes a non-const buffer for both directions; an OUT transfer only reads it.
    return Bulk(endpointAddress, const_cast<std::uint8_t*>(data), length, timeoutMs);
}

UsbStatus LibusbDevice::BulkRead(std::uint8_t endpointAddress, std::uint8_t* data, std::uint32_t& length,
                                 std::uint32_t timeoutMs) {
    return Bulk(endpointAddress, data, length, timeoutMs);
}

UsbStatus LibusbDevice::Bulk(std::uint8_t endpointAddress, std::uint8_t* data, std::uint32_t& length,
                             std::uint32_t timeoutMs) {
    if (length > static_cast<std::uint32_t>(INT_MAX)) {
        length = 0;
        return USBIO_ERR_INVALID_PARAMETER;
    }
    // A time-out of 0 means "wait for ever" to libusb; nobody here wants that by accident.
    const unsigned int timeout = timeoutMs == 0 ? 1u : timeoutMs;
    int transferred = 0;
    // On a time-out libusb cancels the transfer and waits for the cancellation to finish
    // before it returns, so the caller's buffer is free again either way.
    const int rc =
        libusb_bulk_transfer(m_handle, endpointAddress, data, static_cast<int>(length), &transferred, timeout);
    length = transferred < 0 ? 0u : static_cast<std::uint32_t>(transferred);
    return UsbStatusFromLibusb(rc);
}

}  // namespace kx470
