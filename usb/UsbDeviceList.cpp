#include "usb/UsbDeviceList.h"

#include <utility>

namespace kx470 {

UsbDeviceList::UsbDeviceList(std::vector<std::shared_ptr<IUsbListedDevice>> devices) : m_devices(std::move(devices)) {}

UsbStatus UsbDeviceList::PeekDeviceDescriptor(int number, UsbDeviceDescriptor& out) const {
    if (number < 0 || number >= Size()) return USBIO_ERR_NO_SUCH_INSTANCE;
    return m_devices[static_cast<std::size_t>(number)]->PeekDeviceDescriptor(out);
}

UsbStatus UsbDeviceList::Open(int number, std::shared_ptr<IUsbDevice>& out) const {
    if (number < 0 || number >= Size()) return USBIO_ERR_NO_SUCH_INSTANCE;
    return m_devices[static_cast<std::size_t>(number)]->Open(out);
}

}  // namespace kx470
