// SPDX-License-Identifier: GPL-3.0-or-later
#include "usb/UsbIoPipe.h"

#include <utility>

namespace kx470 {

namespace {
// Binds a device object of its own to one endpoint and passes bulk transfers through to the
// device. Bind must succeed before ResetPipe, Read or Write; these test only the bound flag before
// using the device, so the flag may be true only while the device is open.
constexpr std::uint8_t kDirectionIn = 0x80;
}

CUsbIoPipe::CUsbIoPipe(std::shared_ptr<IUsbBackend> backend) : m_io(std::move(backend)) {}

CUsbIoPipe::~CUsbIoPipe() { Close(); }

UsbStatus CUsbIoPipe::Bind(int number, std::uint8_t endpointAddress, const UsbDeviceListHandle& list,
                           const UsbDeviceClass& deviceClass) {
    // On a pipe that is already open, number, list and deviceClass are ignored and only the
    // endpoint changes.
    if (!m_io.IsOpen()) {
        const UsbStatus status = m_io.Open(number, list, deviceClass);
        if (status != USBIO_ERR_SUCCESS) return status;
    }
    // Dropped before the attempt, so a failed re-bind leaves the pipe open but unbound.
    m_bound = false;
    const UsbStatus status = m_io.Device()->BindEndpoint(endpointAddress);
    if (status != USBIO_ERR_SUCCESS) return status;
    m_endpoint = endpointAddress;
    m_bound = true;
    return USBIO_ERR_SUCCESS;
}

void CUsbIoPipe::Close() {
    m_bound = false;
    m_endpoint = 0;
    m_io.Close();
}

UsbStatus CUsbIoPipe::ResetPipe() {
    if (!m_bound) return USBIO_ERR_NOT_BOUND;
    return m_io.Device()->ClearHalt(m_endpoint);
}

UsbStatus CUsbIoPipe::Read(void* buffer, std::uint32_t& length, std::uint32_t timeoutMs) {
    const std::uint32_t wanted = length;
    // Zeroed first so that an early return reports no bytes moved; the requested size is put back
    // just before the transfer.
    length = 0;
    if (!m_bound) return USBIO_ERR_NOT_BOUND;
    // Bit 7 of the address marks an IN endpoint: 0x81 can be read, 0x01 is refused. A null buffer
    // passes only with length 0.
    if ((m_endpoint & kDirectionIn) == 0 || (buffer == nullptr && wanted != 0)) return USBIO_ERR_INVALID_PARAMETER;
    length = wanted;
    return m_io.Device()->BulkRead(m_endpoint, static_cast<std::uint8_t*>(buffer), length, timeoutMs);
}

UsbStatus CUsbIoPipe::Write(const void* buffer, std::uint32_t& length, std::uint32_t timeoutMs) {
    const std::uint32_t wanted = length;
    length = 0;
    if (!m_bound) return USBIO_ERR_NOT_BOUND;
    if ((m_endpoint & kDirectionIn) != 0 || (buffer == nullptr && wanted != 0)) return USBIO_ERR_INVALID_PARAMETER;
    length = wanted;
    return m_io.Device()->BulkWrite(m_endpoint, static_cast<const std::uint8_t*>(buffer), length, timeoutMs);
}

}  // namespace kx470
