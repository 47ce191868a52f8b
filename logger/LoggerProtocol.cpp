// The command half of CLoggerDevice: command packets, replies and data blocks.

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "LoggerDevice.h"
#include "PreciseSleep.h"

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
    for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<std::int32_t>((pos >> (8 * i)) & 0xFF);
        // A failure does not stop the others; the caller decides what a lost byte costs.
        if (SendCommand(byte * 256 + bases[i]) < 0) allSent = false;
    }
    return allSent;
}

int CLoggerDevice::ReadBlock(void* destination) {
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
    std::memcpy(destination, block.data(), block.size());
    return static_cast<int>(std::min<std::uint32_t>(moved, length) / kRecordSize);
}

bool CLoggerDevice::WritePacket(const std::uint8_t* data, std::uint32_t len) {
    std::uint32_t length = len;
    if (StopRequested() || !BindPipes()) return false;
    return m_pipeCommandOut.Write(data, length, kTransferTimeoutMs) == USBIO_ERR_SUCCESS;
}

bool CLoggerDevice::ReadReply(std::uint8_t* data, std::uint32_t len, std::uint32_t* bytesMoved) {
    std::uint32_t length = len;
    if (bytesMoved != nullptr) *bytesMoved = 0;
    if (StopRequested() || !BindPipes()) return false;
    const bool ok = m_pipeReplyIn.Read(data, length, kTransferTimeoutMs) == USBIO_ERR_SUCCESS;
    if (bytesMoved != nullptr) *bytesMoved = length;
    return ok;
}

bool CLoggerDevice::ReadData(std::uint8_t* data, std::uint32_t len, std::uint32_t* bytesMoved) {
    std::uint32_t length = len;
    if (bytesMoved != nullptr) *bytesMoved = 0;
    if (StopRequested() || !BindPipes()) return false;
    // A test of the one layout bit, as when binding, not a comparison of the whole value.
    CUsbIoPipe& pipe = IsTwoPipeLayout() ? m_pipeReplyIn : m_pipeDataIn;
    const bool ok = pipe.Read(data, length, kTransferTimeoutMs) == USBIO_ERR_SUCCESS;
    if (bytesMoved != nullptr) *bytesMoved = length;
    return ok;
}

}  // namespace kx470
