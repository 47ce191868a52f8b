// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CLoggerDevice: the one link to the data logger. The connection part (LoggerDeviceConnection.cpp)
// finds, opens and configures the logger and binds its pipes; the protocol part
// (LoggerDeviceCommands.cpp) sends commands and reads data blocks over them. It runs on whatever USB
// backend it is given, libusb by default.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "logger/ProtocolConstants.h"
#include "usb/UsbBackend.h"
#include "usb/UsbIo.h"
#include "usb/UsbIoPipe.h"

namespace kx470 {

// The transfer a failure happened in. The pipe behind each depends on the endpoint layout.
enum class LoggerTransfer { None, CommandWrite, ReplyRead, DataRead };

// Why the most recent transfer failed. A transfer that could not bind its pipes carries the
// status of the first bind or reset that failed, with that pipe's endpoint; one that a stop
// request kept from starting carries USBIO_ERR_INTERRUPTED.
struct TransferFailure {
    LoggerTransfer transfer = LoggerTransfer::None;
    std::uint8_t endpoint = 0;
    UsbStatus status = USBIO_ERR_SUCCESS;
    bool duringBind = false;
};

// How the pause after every command is spent. The default really sleeps; a window installs
// one that keeps repainting, tests one that only records the pause.
using Sleeper = std::function<void(std::chrono::milliseconds)>;

class CLoggerDevice {
public:
    using Sleeper = kx470::Sleeper;

    // The bus is the program's choice: libusb (usb/LibusbBackend.h) or a simulated one.
    explicit CLoggerDevice(std::shared_ptr<IUsbBackend> backend);
    ~CLoggerDevice();
    CLoggerDevice(const CLoggerDevice&) = delete;
    CLoggerDevice& operator=(const CLoggerDevice&) = delete;

    // Connection.
    // The search takes the first logger it finds. It opens only the devices the listing shows
    // as the logger (or cannot tell, or all without a listing) and stops at the first of them it
    // cannot open. With a port path set, only the device plugged into that port ("1-4.2") is
    // looked at. Empty restores the first-found rule.
    void SetPortPath(std::string portPath) {
        m_portPath = std::move(portPath);
        m_address = 0;
    }
    // The port path and the address the bus gave the device when it was plugged in: only that
    // one plug-in of it is looked at, so a logger plugged in again at the same port (a new
    // address) is not taken for it.
    void SetAttachment(const UsbDeviceLocation& location) {
        m_portPath = location.portPath;
        m_address = location.address;
    }
    const std::string& PortPath() const { return m_portPath; }
    bool Connect();
    bool OpenDevice(std::uint16_t vendorId, std::uint16_t productId);
    bool FindDevice();
    bool BindPipes();
    bool Close();

    // Commands. SendCommand returns the reply value 0..65535, or -1 when the command failed;
    // replyLength, when given, receives how many bytes of the reply arrived (0 on failure).
    int SendCommand(std::int32_t code, std::uint32_t* replyLength = nullptr);
    // Sends all four address commands whatever becomes of each; true when all four succeeded.
    // After a failure, LastTransferFailure() tells the first one that failed.
    bool SetReadAddress(std::int32_t position);
    // Reads one block of 256 records (16384 bytes) into destination. Returns the number of
    // whole records the data read delivered (0..256; bytes that did not arrive read as 0), or -1
    // on failure, in which case the destination is left as it was. The block is raw bytes here:
    // what a record means is the export's business, and a caller's record array converts with
    // std::as_writable_bytes, its size checked when compiling.
    int ReadBlock(std::span<std::byte, kBlockBytes> destination);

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
    // True when the last search was for a port path and no logger is plugged into that port:
    // nothing is, or a device of the logger's vendor that is not a logger.
    bool NoLoggerAtPort() const { return m_bNoLoggerAtPort; }
    // Where the logger the last search found is plugged in; a port path that is empty when the
    // search had no device list to tell.
    const UsbDeviceLocation& Location() const { return m_location; }
    // The status of the configuration request the last successful search made: 0 when the
    // logger accepted it. A refusal does not fail the search (the transfers fail instead), but
    // it is the reason they fail: USBIO_ERR_BUSY when another program holds the interface.
    UsbStatus ConfigurationStatus() const { return m_configurationStatus; }
    // Why the most recent transfer (write, reply read or data read) failed; transfer is None
    // when it succeeded or none was made since the last search.
    const TransferFailure& LastTransferFailure() const { return m_lastTransferFailure; }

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
    bool IsLoggerDescriptor(const UsbDeviceDescriptor& descriptor) const;
    // True when the device list shows instance i with a descriptor that is not the logger's.
    bool ListedAsAnotherProduct(int i) const;
    // Opens instance i and keeps it when its descriptor says it is the logger.
    bool TakeInstanceIfLogger(int i);
    // The search restricted to m_portPath.
    bool FindDeviceAtPort();
    void Pause();
    bool StopRequested() const { return m_stopRequest && m_stopRequest(); }
    // Binds the pipes for a transfer, or notes why the transfer could not start.
    bool ReadyFor(LoggerTransfer transfer, const CUsbIoPipe& pipe);
    // Notes the outcome of a transfer on pipe; true when it succeeded.
    bool Note(LoggerTransfer transfer, const CUsbIoPipe& pipe, UsbStatus status);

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

    std::string m_portPath;
    int m_address = 0;  // 0: any address at m_portPath
    UsbDeviceLocation m_location;
    UsbStatus m_lastSearchStatus = USBIO_ERR_SUCCESS;
    bool m_bListedButNotOpened = false;
    bool m_bNoLoggerAtPort = false;
    UsbStatus m_configurationStatus = USBIO_ERR_SUCCESS;
    // The first bind or reset that failed in the last BindPipes, for the transfer it stops.
    std::uint8_t m_bindFailedEndpoint = 0;
    UsbStatus m_bindStatus = USBIO_ERR_SUCCESS;
    TransferFailure m_lastTransferFailure;
    Sleeper m_sleeper;
    std::function<bool()> m_stopRequest;
};

}  // namespace kx470
