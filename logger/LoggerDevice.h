#pragma once
// CLoggerDevice: the one link to the data logger. The connection part (LoggerConnection.cpp)
// finds, opens and configures the logger and binds its pipes; the protocol part
// (LoggerProtocol.cpp) sends commands and reads data blocks over them. It runs on whatever USB
// backend it is given, libusb by default.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "LibusbBackend.h"
#include "LoggerProtocol.h"
#include "UsbIo.h"

namespace kx470 {

// How the pause after every command is spent. The default really sleeps; a window installs
// one that keeps repainting, tests one that only records the pause.
using Sleeper = std::function<void(std::chrono::milliseconds)>;

class CLoggerDevice {
public:
    using Sleeper = kx470::Sleeper;

    explicit CLoggerDevice(std::shared_ptr<IUsbBackend> backend = MakeLibusbBackend());
    ~CLoggerDevice();
    CLoggerDevice(const CLoggerDevice&) = delete;
    CLoggerDevice& operator=(const CLoggerDevice&) = delete;

    // Connection.
    bool Connect();
    bool OpenDevice(std::uint16_t vendorId, std::uint16_t productId);
    bool FindDevice();
    bool BindPipes();
    bool Close();

    // Commands. SendCommand returns the reply value 0..65535, or -1 when the command failed;
    // replyLength, when given, receives how many bytes of the reply arrived (0 on failure).
    int SendCommand(std::int32_t code, std::uint32_t* replyLength = nullptr);
    // Sends all four address commands whatever becomes of each; true when all four succeeded.
    bool SetReadAddress(std::int32_t position);
    // Reads one block into room for 256 records (16384 bytes). Returns the number of whole
    // records the data read delivered (0..256; bytes that did not arrive read as 0), or -1 on
    // failure, in which case the destination is left as it was.
    int ReadBlock(void* destination);

    // Transfers on the bound pipes; each binds the pipes first and fails without a transfer
    // when that fails. The reads can report how many bytes arrived.
    bool WritePacket(const std::uint8_t* data, std::uint32_t len);
    bool ReadReply(std::uint8_t* data, std::uint32_t len, std::uint32_t* bytesMoved = nullptr);
    bool ReadData(std::uint8_t* data, std::uint32_t len, std::uint32_t* bytesMoved = nullptr);

    // An empty sleeper restores the real one.
    void SetSleeper(Sleeper sleeper);
    // Asked before every transfer: once it says stop, no transfer starts (each fails at once),
    // so a front end can end a download at the end of the transfer under way.
    void SetStopRequest(std::function<bool()> stop) { m_stopRequest = std::move(stop); }

    // Read-only views for front ends and diagnostics.
    bool IsConnected() const { return m_bConnected; }
    bool ArePipesBound() const { return m_bPipesBound; }
    std::uint16_t BcdDevice() const { return static_cast<std::uint16_t>(m_bcdDevice); }
    bool IsTwoPipeLayout() const { return (BcdDevice() & kTwoPipeLayoutBit) != 0; }
    int DeviceIndex() const { return m_deviceIndex; }
    // The status of the open that ended the last search: 0 when the logger was found,
    // USBIO_ERR_NO_SUCH_INSTANCE when the list simply ran out.
    UsbStatus LastSearchStatus() const { return m_lastSearchStatus; }
    // True when the last search stopped at an instance it could not open and the list shows a
    // device with the logger's vendor and product id at or after it (present but, for
    // instance, not accessible to this user).
    bool LoggerListedButNotOpened() const { return m_bListedButNotOpened; }

private:
    // One entry of the interface table the configuration request is filled from.
    struct InterfaceSetting {
        std::uint32_t inUse;
        std::uint32_t interfaceIndex;
        std::uint32_t alternateSetting;
        std::uint32_t maximumTransferSize;
    };

    UsbDeviceClass LoggerClass() const { return UsbDeviceClass{m_vendorId}; }
    UsbSetConfiguration BuildSetConfig() const;
    bool ListedButNotOpenedFrom(int firstInstance) const;
    void Pause();
    bool StopRequested() const { return m_stopRequest && m_stopRequest(); }

    bool m_bConnected = false;
    bool m_bPipesBound = false;
    std::uint16_t m_vendorId = 0;
    std::uint16_t m_productId = 0;
    UsbDeviceListHandle m_hDevList;
    std::int32_t m_deviceIndex = 0;
    CUsbIo m_usbDevice;
    CUsbIoPipe m_pipeDataOut;
    CUsbIoPipe m_pipeDataIn;
    CUsbIoPipe m_pipeCommandOut;
    CUsbIoPipe m_pipeReplyIn;
    std::int16_t m_bcdDevice = 0;
    std::array<InterfaceSetting, 1> m_Ifc{{{1, 0, 0, kMaxTransferSize}}};

    UsbStatus m_lastSearchStatus = USBIO_ERR_SUCCESS;
    bool m_bListedButNotOpened = false;
    Sleeper m_sleeper;
    std::function<bool()> m_stopRequest;
};

}  // namespace kx470
