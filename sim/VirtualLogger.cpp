// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/VirtualLogger.h"

#include <algorithm>
#include <utility>

#include "logger/ProtocolConstants.h"
#include "sim/Descriptors.h"

namespace kx470 {

// Device side of the bulk protocol: each accepted OUT packet is decoded and its answer queued per
// IN endpoint, where TakeIn later collects it. HandleOut passes commands to HandleCommand and
// block requests to HandleBlockRequest, and both answer through QueueReply, which first drops
// anything still unread. The two share the read position: address commands change it one byte at a
// time, and a block request reads from it without moving it. Armed faults are consulted as their
// events happen, so the order of the Strikes calls decides which event is hit.
VirtualLogger::VirtualLogger(std::vector<LogRecord> records, std::uint16_t bcdDevice)
    : m_records(std::move(records)), m_bcdDevice(bcdDevice) {}

// One bit of bcdDevice picks the layout, and every endpoint choice below follows from it.
bool VirtualLogger::IsTwoPipeLayout() const { return (m_bcdDevice & kTwoPipeLayoutBit) != 0; }
std::uint8_t VirtualLogger::ReplyInEndpoint() const { return IsTwoPipeLayout() ? kTwoPipeReplyIn : kFourPipeReplyIn; }
std::uint8_t VirtualLogger::CommandOutEndpoint() const {
    return IsTwoPipeLayout() ? kTwoPipeCommandOut : kFourPipeCommandOut;
}
// In the two-pipe layout replies and data share one queue, so the order of queuing is the order
// the host reads them in.
std::uint8_t VirtualLogger::DataInEndpoint() const { return IsTwoPipeLayout() ? kTwoPipeReplyIn : kFourPipeDataIn; }

std::vector<std::uint8_t> VirtualLogger::Endpoints() const {
    if (IsTwoPipeLayout()) return {kTwoPipeReplyIn, kTwoPipeCommandOut};
    return {kFourPipeReplyIn, kFourPipeCommandOut, kFourPipeDataIn, kFourPipeDataOut};
}

bool VirtualLogger::HasEndpoint(std::uint8_t endpoint) const {
    const auto eps = Endpoints();
    return std::find(eps.begin(), eps.end(), endpoint) != eps.end();
}

std::array<std::uint8_t, 18> VirtualLogger::DeviceDescriptor() const {
    return MakeDeviceDescriptor(kVendorId, kProductId, m_bcdDevice);
}

std::vector<std::uint8_t> VirtualLogger::ConfigurationDescriptor() const {
    return MakeConfigurationDescriptor(Endpoints());
}

// Any value other than kConfigurationValue leaves the device unconfigured, and SetInterface then
// fails until a valid one is selected.
void VirtualLogger::SetConfiguration(std::uint8_t value) {
    // Selecting a configuration puts every interface back to setting 0 and clears halts.
    m_configuration = value == kConfigurationValue ? value : 0;
    m_alternateSetting = 0;
    m_halted.clear();
    m_pending.clear();
    m_readPosition = 0;
}

bool VirtualLogger::SetInterface(std::uint8_t interfaceNumber, std::uint8_t alternateSetting) {
    // Needs a configuration first; only interface 0 with setting 0 or 1 exists. A refused request
    // changes nothing and is not counted.
    if (m_configuration == 0 || interfaceNumber != 0 || alternateSetting > 1) return false;
    m_alternateSetting = alternateSetting;
    ++m_setInterfaceCount;
    m_halted.clear();  // SET_INTERFACE resets the interface's endpoints
    return true;
}

void VirtualLogger::ClearHalt(std::uint8_t endpoint) {
    // Recorded even if the endpoint was not halted. Messages queued on it survive the halt and can
    // be read afterwards.
    m_clearedHalts.push_back(endpoint);
    m_halted.erase(std::remove(m_halted.begin(), m_halted.end(), endpoint), m_halted.end());
}

bool VirtualLogger::IsHalted(std::uint8_t endpoint) const {
    return std::find(m_halted.begin(), m_halted.end(), endpoint) != m_halted.end();
}

bool VirtualLogger::HandleOut(std::uint8_t endpoint, const std::uint8_t* data, std::size_t len) {
    // Strikes comes first so that a transfer on an already halted endpoint is counted too; the
    // second test keeps an endpoint from being listed twice.
    if (m_stall.Strikes() && !IsHalted(endpoint)) m_halted.push_back(endpoint);
    if (IsHalted(endpoint)) return false;
    if (m_logTraffic) {
        m_traffic.push_back({TrafficEntry::Direction::kOut, endpoint, std::vector<std::uint8_t>(data, data + len)});
    }
    // Such a transfer is accepted and logged but gets no reply, and unread replies stay queued.
    // The length test also protects the reads of data[2] and data[3].
    if (endpoint != CommandOutEndpoint() || len < 4) return true;  // nothing the firmware acts on

    if (data[0] == PKT_COMMAND) {
        // Low byte first: 0x34 at offset 2 and 0x12 at offset 3 make code 0x1234.
        HandleCommand(static_cast<std::uint16_t>(data[2] | (data[3] << 8)));
    } else if (data[0] == PKT_BLOCK_REQUEST) {
        HandleBlockRequest(data[2]);
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> VirtualLogger::TakeIn(std::uint8_t endpoint, std::size_t maxLen) {
    // A read counts as a transfer for the stall even when nothing is waiting.
    if (m_stall.Strikes() && !IsHalted(endpoint)) m_halted.push_back(endpoint);
    if (IsHalted(endpoint)) return std::nullopt;
    auto it = m_pending.find(endpoint);
    if (it == m_pending.end() || it->second.empty()) return std::nullopt;

    std::vector<std::uint8_t>& front = it->second.front();
    std::vector<std::uint8_t> out;
    // A zero-length message comes out as an empty vector, which is distinct from nullopt.
    if (front.size() <= maxLen) {
        out = std::move(front);
        it->second.pop_front();
    } else {
        // A 100-byte message read with maxLen 64 yields 64 bytes now and the other 36 on the next
        // read.
        out.assign(front.begin(), front.begin() + static_cast<std::ptrdiff_t>(maxLen));
        front.erase(front.begin(), front.begin() + static_cast<std::ptrdiff_t>(maxLen));
    }
    if (m_logTraffic) m_traffic.push_back({TrafficEntry::Direction::kIn, endpoint, out});
    return out;
}

bool VirtualLogger::HasPendingIn(std::uint8_t endpoint) const {
    const auto it = m_pending.find(endpoint);
    return !IsHalted(endpoint) && it != m_pending.end() && !it->second.empty();
}

void VirtualLogger::HandleCommand(std::uint16_t code) {
    std::uint16_t value = 0;
    if (code == CMD_GET_RECORD_COUNT) {
        // A download starts with this (after CMD_0100): reading begins at record 0 again.
        m_readPosition = 0;
        // Records beyond kMaxRecordCount are left out of the count, yet block requests can still
        // reach them.
        value = static_cast<std::uint16_t>(std::min<std::size_t>(m_records.size(), kMaxRecordCount));
    } else if (code == CMD_0100) {
        m_readPosition = 0;
        value = kCmd0100Reply;
    } else if (code == CMD_RESET_STORAGE) {
        m_records.clear();
        m_readPosition = 0;
    } else {
        // The address commands, for bits 0-7, 8-15, 16-23 and 24-31 of the read position.
        constexpr std::int32_t kAddressBases[4] = {CMD_SET_ADDRESS_BYTE0, CMD_SET_ADDRESS_BYTE1, CMD_SET_ADDRESS_BYTE2,
                                                   CMD_SET_ADDRESS_BYTE3};
        // The low byte of the code picks the address byte and the high byte is its new value.
        // Setting byte 1 to 0x05 turns position 0x0102 into 0x0502; the other bytes keep their old
        // values.
        const std::int32_t low = code & 0xFF;
        const std::uint32_t byte = code >> 8;
        for (int i = 0; i < 4; ++i) {
            if (low != kAddressBases[i]) continue;
            const int shift = 8 * i;
            m_readPosition = (m_readPosition & ~(0xFFu << shift)) | (byte << shift);
        }
    }
    // Unknown codes are answered as well, with value 0.
    QueueReply(PKT_COMMAND, value);
}

void VirtualLogger::HandleBlockRequest(std::uint8_t units) {
    // Must precede the data, because QueueReply empties both queues and would discard a block
    // pushed earlier.
    QueueReply(PKT_BLOCK_REQUEST, 0);
    if (m_pending[ReplyInEndpoint()].empty()) return;  // no reply, no data either

    // Zero units still queue an empty block. The short-data fault can only shorten a block, never
    // lengthen it.
    std::size_t bytes = units * kBlockUnitSize;
    if (m_shortData.Strikes()) bytes = std::min(bytes, m_shortDataLength);
    // The read position stays where it is: the host moves it before every further block.
    m_pending[DataInEndpoint()].push_back(BlockAt(m_readPosition, bytes));
}

void VirtualLogger::QueueReply(std::uint8_t kind, std::uint16_t value) {
    // A new request discards whatever the host left unread.
    m_pending[ReplyInEndpoint()].clear();
    m_pending[DataInEndpoint()].clear();
    // A suppressed reply returns before m_shortReply is asked, so it does not count as an event
    // for that fault.
    if (m_noReply.Strikes()) return;
    std::vector<std::uint8_t> reply(kPacketSize, 0);
    reply[0] = kind;
    reply[2] = static_cast<std::uint8_t>(value & 0xFF);
    reply[3] = static_cast<std::uint8_t>(value >> 8);
    if (m_shortReply.Strikes()) reply.resize(std::min(reply.size(), m_shortReplyLength));
    m_pending[ReplyInEndpoint()].push_back(std::move(reply));
}

std::vector<std::uint8_t> VirtualLogger::BlockAt(std::uint64_t firstRecord, std::size_t bytes) const {
    // Past the last record the storage is erased, which reads as 0xFF.
    std::vector<std::uint8_t> block(bytes, 0xFF);
    for (std::size_t at = 0; at < bytes; at += kRecordSize) {
        // The 64-bit index cannot wrap near the top of the 32-bit read position. When bytes is no
        // multiple of the record size, the last record is cut.
        const std::uint64_t index = firstRecord + at / kRecordSize;
        if (index >= m_records.size()) break;
        const auto& record = m_records[static_cast<std::size_t>(index)].bytes;
        std::copy_n(record.begin(), std::min(kRecordSize, bytes - at), block.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return block;
}

// Armed faults, the traffic log and the request counters carry over.
void VirtualLogger::PowerCycle() {
    m_configuration = 0;
    m_alternateSetting = 0;
    m_halted.clear();
    m_pending.clear();
    m_readPosition = 0;
}

// An endpoint that has already stalled stays halted until ClearHalt, a new configuration or
// interface setting, or a power cycle.
void VirtualLogger::ClearFaults() {
    m_noReply = {};
    m_shortReply = {};
    m_shortData = {};
    m_stall = {};
}

std::vector<std::vector<std::uint8_t>> VirtualLogger::CommandPackets() const {
    std::vector<std::vector<std::uint8_t>> out;
    // Filters by the current layout's command endpoint; packets refused by a halt were never
    // logged.
    for (const TrafficEntry& e : m_traffic)
        if (e.direction == TrafficEntry::Direction::kOut && e.endpoint == CommandOutEndpoint()) out.push_back(e.bytes);
    return out;
}

}  // namespace kx470
