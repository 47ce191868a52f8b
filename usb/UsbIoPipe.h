// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pipe object CUsbIoPipe: binds to one endpoint of an open device instance and moves bulk
// data on it. Every operation returns a UsbStatus, 0 on success; the pipe closes itself when
// destroyed while open.

#include <cstdint>
#include <memory>

#include "usb/UsbIo.h"

namespace kx470 {

class CUsbIoPipe {
public:
    explicit CUsbIoPipe(std::shared_ptr<IUsbBackend> backend);
    ~CUsbIoPipe();
    CUsbIoPipe(const CUsbIoPipe&) = delete;
    CUsbIoPipe& operator=(const CUsbIoPipe&) = delete;

    // Opens instance `number` first when the pipe is not open (returning that failure), then
    // binds the pipe to the endpoint. Binding an open pipe again re-binds it.
    UsbStatus Bind(int number, std::uint8_t endpointAddress, const UsbDeviceListHandle& list,
                   const UsbDeviceClass& deviceClass);
    bool IsOpen() const { return m_io.IsOpen(); }
    bool IsBound() const { return m_bound; }
    std::uint8_t EndpointAddress() const { return m_endpoint; }
    void Close();

    // Clears a halted endpoint.
    UsbStatus ResetPipe();

    // Synchronous bulk transfers. length: in, bytes to move; out, bytes moved.
    UsbStatus Read(void* buffer, std::uint32_t& length, std::uint32_t timeoutMs);
    UsbStatus Write(const void* buffer, std::uint32_t& length, std::uint32_t timeoutMs);

private:
    CUsbIo m_io;
    std::uint8_t m_endpoint = 0;
    bool m_bound = false;
};

}  // namespace kx470
