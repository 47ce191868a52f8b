// SPDX-License-Identifier: GPL-3.0-or-later
// The command half of CLoggerDevice: command packets, replies and data blocks.

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "logger/LoggerDevice.h"
#include "logger/PreciseSleep.h"

namespace kx470 {

namespace {
using Packet = std::array<std::uint8_t, kPacketSize>;
}

void CLoggerDevice::SetSleeper(Sleeper sleeper) {
    if (sleeper)
        m_sleeper = std::move(sleeper);
    else
        m_sleeper = [](std::chrono::milliseconds pause) { SleepUntil(std::chrono::steady_clock::now() + pause); };
}

void CLoggerDevice::Pause() { m_sleeper(kCommandPause); }

int CLoggerDevice::SendCommand(std::int32_t code, std::uint32_t* replyLength) {
    int result = -1;
    std::uint32_t moved = 0;
    Packet command{};
    command[0] = PKT_COMMAND;
    // Only the low 16 bits of the code travel.
    command[2] = static_cast<std::uint8_t>(code & 0xFF);
    command[3] = static_cast<std::uint8_t>((code >> 8) & 0xFF);
    if (WritePacket(command.data(), kPacketSize)) {
        // Bytes the logger does not send must read as 0, so a short reply is still a value.
        command.fill(0);
        if (ReadReply(command.data(), kPacketSize, &moved)) {
            result = command[2] | (command[3] << 8);
        } else {
            moved = 0;
        }
    }
    if (replyLength != nullptr) *replyLength = moved;
    // The logger needs this pause after every command, whatever became of it.
    Pause();
    return result;
}

bool CLoggerDevice::SetReadAddress(std::int32_t position) {
    const auto pos = static_cast<std::uint32_t>(position);
    const std::int32_t bases[] = {CMD_SET_ADDRESS_BYTE0, CMD_SET_ADDRESS_BYTE1, CMD_SET_ADDRESS_BYTE2,
                                  CMD_SET_ADDRESS_BYTE3};
    bool allSent = true;
    TransferFailure firstFailure;
    for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<std::int32_t>((pos >> (8 * i)) & 0xFF);
        // A failure does not stop the others; the caller decides what a lost byte costs.
        if (SendCommand(byte * 256 + bases[i]) < 0) {
            if (allSent) firstFailure = m_lastTransferFailure;
            allSent = false;
        }
    }
    // The commands after a failure may well succeed; the failure is what the caller asks about.
    if (!allSent) m_lastTransferFailure = firstFailure;
    return allSent;
}

// The block is tied to the record size here as well as by the caller's record type, so that a
// change to either constant cannot pass unnoticed.
static_assert(kBlockBytes == static_cast<std::size_t>(kRecordsPerBlock) * kRecordSize, "a block is 256 whole records");

int CLoggerDevice::ReadBlock(std::span<std::byte, kBlockBytes> destination) {
    Packet command{};
    command[0] = PKT_BLOCK_REQUEST;
    command[2] = kBlockUnits;
    // The length comes from the request, so request and read always agree.
    const std::uint32_t length = static_cast<std::uint32_t>(command[2]) * kBlockUnitSize;
    if (!WritePacket(command.data(), kPacketSize)) return -1;
    command.fill(0);
    if (!ReadReply(command.data(), kPacketSize)) return -1;  // the reply's content is not looked at

    // The buffer starts zeroed so that a block that ends early leaves zeros, never stale
    // memory, behind.
    std::vector<std::uint8_t> block(length, 0);
    std::uint32_t moved = 0;
    if (!ReadData(block.data(), length, &moved)) return -1;

    // Records are kept as the little-endian bytes the logger sends, so the block goes into the
    // destination byte for byte whatever the host's byte order.
    std::memcpy(destination.data(), block.data(), std::min(block.size(), destination.size()));
    return static_cast<int>(std::min<std::uint32_t>(moved, length) / kRecordSize);
}

bool CLoggerDevice::ReadyFor(LoggerTransfer transfer, const CUsbIoPipe& pipe) {
    if (StopRequested()) {
        m_lastTransferFailure = {transfer, pipe.EndpointAddress(), USBIO_ERR_INTERRUPTED, false};
        return false;
    }
    if (!BindPipes()) {
        // Without a connection there was no bind to fail.
        const UsbStatus status = m_bConnected ? m_bindStatus : USBIO_ERR_NOT_OPEN;
        m_lastTransferFailure = {transfer, m_bindFailedEndpoint, status, true};
        return false;
    }
    return true;
}

bool CLoggerDevice::Note(LoggerTransfer transfer, const CUsbIoPipe& pipe, UsbStatus status) {
    if (status == USBIO_ERR_SUCCESS) {
        m_lastTransferFailure = {};
        return true;
    }
    m_lastTransferFailure = {transfer, pipe.EndpointAddress(), status, false};
    return false;
}

bool CLoggerDevice::WritePacket(const std::uint8_t* data, std::uint32_t len) {
    std::uint32_t length = len;
    if (!ReadyFor(LoggerTransfer::CommandWrite, m_pipeCommandOut)) return false;
    return Note(LoggerTransfer::CommandWrite, m_pipeCommandOut,
                m_pipeCommandOut.Write(data, length, kTransferTimeoutMs));
}

bool CLoggerDevice::ReadReply(std::uint8_t* data, std::uint32_t len, std::uint32_t* bytesMoved) {
    std::uint32_t length = len;
    if (bytesMoved != nullptr) *bytesMoved = 0;
    if (!ReadyFor(LoggerTransfer::ReplyRead, m_pipeReplyIn)) return false;
    const bool ok =
        Note(LoggerTransfer::ReplyRead, m_pipeReplyIn, m_pipeReplyIn.Read(data, length, kTransferTimeoutMs));
    if (bytesMoved != nullptr) *bytesMoved = length;
    return ok;
}

bool CLoggerDevice::ReadData(std::uint8_t* data, std::uint32_t len, std::uint32_t* bytesMoved) {
    std::uint32_t length = len;
    if (bytesMoved != nullptr) *bytesMoved = 0;
    // A test of the one layout bit, as when binding, not a comparison of the whole value.
    CUsbIoPipe& pipe = IsTwoPipeLayout() ? m_pipeReplyIn : m_pipeDataIn;
    if (!ReadyFor(LoggerTransfer::DataRead, pipe)) return false;
    const bool ok = Note(LoggerTransfer::DataRead, pipe, pipe.Read(data, length, kTransferTimeoutMs));
    if (bytesMoved != nullptr) *bytesMoved = length;
    return ok;
}

}  // namespace kx470
