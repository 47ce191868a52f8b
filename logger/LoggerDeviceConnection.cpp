// SPDX-License-Identifier: GPL-3.0-or-later
// The connection half of CLoggerDevice: search, configuration, pipe binding, close.

#include <utility>

#include "logger/LoggerDevice.h"

namespace kx470 {

CLoggerDevice::CLoggerDevice(std::shared_ptr<IUsbBackend> backend)
    : m_usbDevice(backend),
      m_pipeDataOut(backend),
      m_pipeDataIn(backend),
      m_pipeCommandOut(backend),
      m_pipeReplyIn(backend) {
    SetSleeper(nullptr);
}

// Closing first releases the device list too; the USB objects would close themselves anyway.
CLoggerDevice::~CLoggerDevice() { Close(); }

bool CLoggerDevice::Connect() { return OpenDevice(kVendorId, kProductId); }

bool CLoggerDevice::OpenDevice(std::uint16_t vendorId, std::uint16_t productId) {
    m_vendorId = vendorId;
    m_productId = productId;
    return FindDevice();
}

bool CLoggerDevice::FindDevice() {
    Close();
    m_deviceIndex = 0;
    m_location = {};
    m_lastSearchStatus = USBIO_ERR_NO_SUCH_INSTANCE;
    m_bListedButNotOpened = false;
    m_bNoLoggerAtPort = false;
    m_configurationStatus = USBIO_ERR_SUCCESS;
    m_lastTransferFailure = {};
    // A list that cannot be made is no error: the opens below then go by number alone.
    m_hDevList = m_usbDevice.CreateDeviceList(LoggerClass());

    if (!m_portPath.empty()) {
        if (!FindDeviceAtPort()) return false;
    } else {
        for (int i = 0; i < kMaxDeviceInstances; ++i) {
            // A device the listing shows as not the logger is passed over unopened: the udev rule
            // lets the user open the logger alone, and a refused open would end the search.
            if (ListedAsAnotherProduct(i)) continue;
            // The first instance that cannot be opened ends the search, whatever the reason;
            // this is also how the end of the list is found.
            const UsbStatus openStatus = m_usbDevice.Open(i, m_hDevList, LoggerClass());
            if (openStatus != USBIO_ERR_SUCCESS) {
                m_lastSearchStatus = openStatus;
                m_bListedButNotOpened = ListedButNotOpenedFrom(i);
                break;
            }
            if (TakeInstanceIfLogger(i)) break;
        }
        if (!m_bConnected) return false;
    }
    if (m_hDevList) m_hDevList->Location(m_deviceIndex, m_location);

    // A refused configuration does not fail the search; it shows at the first transfer, and
    // its status stays at hand to say why.
    m_configurationStatus = m_usbDevice.SetConfiguration(BuildSetConfig());
    return true;
}

bool CLoggerDevice::FindDeviceAtPort() {
    // Without a list there is no telling where a device is plugged in.
    if (!m_hDevList) {
        m_lastSearchStatus = USBIO_ERR_NO_BACKEND;
        return false;
    }
    for (int i = 0; i < m_hDevList->Size(); ++i) {
        UsbDeviceLocation location;
        if (m_hDevList->Location(i, location) != USBIO_ERR_SUCCESS || location.portPath != m_portPath) continue;
        if (m_address != 0 && location.address != m_address) break;
        // Only a device the listing shows as the logger is opened.
        UsbDeviceDescriptor listed{};
        if (m_hDevList->PeekDeviceDescriptor(i, listed) != USBIO_ERR_SUCCESS || !IsLoggerDescriptor(listed)) break;
        const UsbStatus openStatus = m_usbDevice.Open(i, m_hDevList, LoggerClass());
        if (openStatus != USBIO_ERR_SUCCESS) {
            m_lastSearchStatus = openStatus;
            m_bListedButNotOpened = true;
            return false;
        }
        if (TakeInstanceIfLogger(i)) return true;
        break;
    }
    m_bNoLoggerAtPort = true;
    return false;
}

bool CLoggerDevice::IsLoggerDescriptor(const UsbDeviceDescriptor& descriptor) const {
    return DescriptorVendorId(descriptor) == m_vendorId && DescriptorProductId(descriptor) == m_productId;
}

bool CLoggerDevice::ListedAsAnotherProduct(int i) const {
    // Without a list, or where the listing cannot tell, the device is opened to find out.
    UsbDeviceDescriptor listed{};
    return m_hDevList && m_hDevList->PeekDeviceDescriptor(i, listed) == USBIO_ERR_SUCCESS &&
           !IsLoggerDescriptor(listed);
}

bool CLoggerDevice::TakeInstanceIfLogger(int i) {
    UsbDeviceDescriptor descr{};
    const UsbStatus readStatus = m_usbDevice.GetDeviceDescriptor(descr);
    if (readStatus == USBIO_ERR_SUCCESS && IsLoggerDescriptor(descr)) {
        m_bcdDevice = static_cast<std::int16_t>(DescriptorBcdDevice(descr));
        m_bConnected = true;
        m_deviceIndex = i;
        m_lastSearchStatus = USBIO_ERR_SUCCESS;
        return true;
    }
    m_usbDevice.Close();
    return false;
}

UsbSetConfiguration CLoggerDevice::BuildSetConfig() const {
    UsbSetConfiguration config{};
    config.configurationIndex = 0;
    std::uint16_t filled = 0;
    for (const InterfaceSetting& ifc : m_Ifc) {
        if (ifc.inUse == 0) continue;
        UsbInterfaceSetting& entry = config.interfaceList[filled++];
        entry.interfaceIndex = static_cast<std::uint16_t>(ifc.interfaceIndex);
        entry.alternateSettingIndex = static_cast<std::uint16_t>(ifc.alternateSetting);
        entry.maximumTransferSize = ifc.maximumTransferSize;
    }
    config.numberOfInterfaces = filled;
    // Loggers reporting release 0x0000 have their bulk endpoints in alternate setting 1.
    if (m_bcdDevice == 0 && filled > 0) config.interfaceList[filled - 1u].alternateSettingIndex = 1;
    return config;
}

bool CLoggerDevice::ListedButNotOpenedFrom(int firstInstance) const {
    if (!m_hDevList) return false;
    for (int i = firstInstance; i < m_hDevList->Size() && i < kMaxDeviceInstances; ++i) {
        UsbDeviceDescriptor descr{};
        if (m_hDevList->PeekDeviceDescriptor(i, descr) == USBIO_ERR_SUCCESS && IsLoggerDescriptor(descr)) return true;
    }
    return false;
}

bool CLoggerDevice::BindPipes() {
    if (m_bPipesBound) return true;
    if (!m_bConnected) return false;

    const UsbDeviceClass cls = LoggerClass();
    // Every bind and reset is made even after one has failed, so that a retry finds the same
    // state however far the last attempt got. The first failure is kept: it is the cause, and
    // statuses mixed together would name no failure at all.
    m_bindStatus = USBIO_ERR_SUCCESS;
    m_bindFailedEndpoint = 0;
    const auto keepFirst = [this](UsbStatus status, std::uint8_t endpoint) {
        if (status == USBIO_ERR_SUCCESS || m_bindStatus != USBIO_ERR_SUCCESS) return;
        m_bindStatus = status;
        m_bindFailedEndpoint = endpoint;
    };
    const auto bind = [&](CUsbIoPipe& pipe, std::uint8_t endpoint) {
        keepFirst(pipe.Bind(m_deviceIndex, endpoint, m_hDevList, cls), endpoint);
    };
    const auto reset = [&](CUsbIoPipe& pipe, std::uint8_t endpoint) { keepFirst(pipe.ResetPipe(), endpoint); };
    if (IsTwoPipeLayout()) {
        bind(m_pipeReplyIn, kTwoPipeReplyIn);
        bind(m_pipeCommandOut, kTwoPipeCommandOut);
    } else {
        bind(m_pipeReplyIn, kFourPipeReplyIn);
        bind(m_pipeCommandOut, kFourPipeCommandOut);
        bind(m_pipeDataIn, kFourPipeDataIn);
        bind(m_pipeDataOut, kFourPipeDataOut);
        reset(m_pipeReplyIn, kFourPipeReplyIn);
        reset(m_pipeCommandOut, kFourPipeCommandOut);
        reset(m_pipeDataIn, kFourPipeDataIn);
        reset(m_pipeDataOut, kFourPipeDataOut);
    }
    m_bPipesBound = m_bindStatus == USBIO_ERR_SUCCESS;
    return m_bPipesBound;
}

bool CLoggerDevice::Close() {
    for (CUsbIoPipe* pipe : {&m_pipeDataOut, &m_pipeDataIn, &m_pipeCommandOut, &m_pipeReplyIn})
        if (pipe->IsOpen()) pipe->Close();
    if (m_usbDevice.IsOpen()) m_usbDevice.Close();
    if (m_hDevList) CUsbIo::DestroyDeviceList(m_hDevList);
    m_hDevList = nullptr;
    m_bConnected = false;
    m_bPipesBound = false;
    return true;
}

}  // namespace kx470
