// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fuzz/DeviceFuzz.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "download/StatusTexts.h"
#include "logger/LoggerDevice.h"
#include "sim/SimBus.h"
#include "sim/VirtualLogger.h"
#include "tests/fuzz/HostileBus.h"

namespace kx470::fuzz {
namespace {

// What the first four bytes of an input set up; docs/FUZZING.md has the table.
enum class Connection : std::uint8_t {
    // The values from 0x8 up are the high four bits of the setup's fourth byte. They fill 0x8 to
    // 0xF without a gap, so ReadSetup can cast any byte from 0x80 up to a named value; a gap would
    // leave BreakConnection without a case for it.
    Works = 0,
    OpenRefused = 0x8,
    DescriptorFails = 0x9,
    ConfigurationRefused = 0xA,
    ReplyPipeUnbound = 0xB,
    CommandPipeUnbound = 0xC,
    ListingFails = 0xD,
    AnotherDeviceAhead = 0xE,
    Unplugged = 0xF,
};

// How the search finds the logger: the first one on the bus, the one at a port (the command
// line's --port), the one of an attachment (a port and an address, as watch finds it), or none
// at a port where there is none.
enum class Search : std::uint8_t { FirstFound, AtPort, Attachment, AtEmptyPort };

// The decoded setup bytes. The connection keeps its default, Works, unless the fourth byte is 0x80
// or more.
struct Setup {
    int records = 0;
    std::uint16_t bcdDevice = 0;
    bool commandLine = false;
    bool resetAfter = false;
    Search search = Search::FirstFound;
    Connection connection = Connection::Works;
    FaultTrigger faultAt;
};

// Picked by two bits, so the table must keep four entries.
constexpr std::uint16_t kBcdDevices[4] = {0x0100, 0x0200, 0x0000, 0xFFFF};
// Counts of up to 4 blocks for most values of the second byte, the last ones of the 16-bit
// count for the rest.
constexpr std::uint8_t kFirstTopBlocks = 0xFC;
// The second byte's values 0xFC to 0xFF map to the block counts kRecordsPerBlock - 4 to
// kRecordsPerBlock - 1.
constexpr int kTopBlocks = kRecordsPerBlock - (0x100 - kFirstTopBlocks);

// Takes four bytes off the input, which is passed by reference so that the caller's copy then
// stands at the first answer of the script. Bytes that are missing read as 0: an empty input is a
// window download of no records over a working connection.
Setup ReadSetup(FuzzBytes& input) {
    Setup setup;
    const int low = input.Byte();
    const int blocks = input.Byte();
    // A second byte of 0x05 gives 5 % 4 = 1 full block plus the low byte; 0xFF gives
    // kRecordsPerBlock - 1 full blocks plus the low byte.
    setup.records =
        low + kRecordsPerBlock * (blocks < kFirstTopBlocks ? blocks % 4 : kTopBlocks + blocks - kFirstTopBlocks);
    // For example 0x1D: bits 0-1 are 1 (release 0x0200), bit 2 picks the command line, bit 3 asks
    // for the reset, and bits 4-5 are 1 (AtPort). The top two bits are ignored.
    const std::uint8_t how = input.Byte();
    setup.bcdDevice = kBcdDevices[how & 3u];
    setup.commandLine = (how & 4u) != 0;
    setup.resetAfter = (how & 8u) != 0;
    setup.search = static_cast<Search>((how >> 4) & 3u);
    const std::uint8_t connection = input.Byte();
    // 0x92 becomes DescriptorFails with a trigger of Once(3). Below 0x80 the trigger is still set,
    // but nothing uses it.
    if (connection >= 0x80) setup.connection = static_cast<Connection>(connection >> 4);
    setup.faultAt = FaultTrigger::Once((connection & 0xF) + 1);
    return setup;
}

// The full set is generated once and kept for later inputs; each call copies its first count
// records, so count must not exceed kMaxRecordCount.
std::vector<LogRecord> StoredRecords(int count) {
    static const std::vector<LogRecord> all = VirtualLogger::GenerateRecords(kMaxRecordCount);
    return {all.begin(), all.begin() + count};
}

// Arms the one fault the setup names. AnotherDeviceAhead needs nothing here, since
// RunHostileDownload has already put that device on the bus, and Unplugged takes effect at once,
// whatever the trigger says.
void BreakConnection(SimBus& bus, SimDeviceId id, const VirtualLogger& logger, const Setup& setup) {
    switch (setup.connection) {
        case Connection::Works:
        case Connection::AnotherDeviceAhead: break;
        case Connection::OpenRefused: bus.InjectOpenFailure(id, setup.faultAt); break;
        case Connection::DescriptorFails: bus.InjectDescriptorFailure(id, setup.faultAt); break;
        case Connection::ConfigurationRefused: bus.InjectConfigurationFailure(id, setup.faultAt); break;
        case Connection::ReplyPipeUnbound: bus.InjectBindFailure(id, logger.ReplyInEndpoint(), setup.faultAt); break;
        case Connection::CommandPipeUnbound:
            bus.InjectBindFailure(id, logger.CommandOutEndpoint(), setup.faultAt);
            break;
        case Connection::ListingFails: bus.InjectListFailure(setup.faultAt); break;
        case Connection::Unplugged: bus.Unplug(id); break;
    }
}

// RunHostileDownload plugs the logger in here and AimSearch looks for it here; the empty port used
// there must stay different from this one.
constexpr char kLoggerPort[] = "1-4.2";

void AimSearch(CLoggerDevice& device, SimBus& bus, Search search) {
    switch (search) {
        case Search::FirstFound: break;
        case Search::AtPort: device.SetPortPath(kLoggerPort); break;
        case Search::AtEmptyPort: device.SetPortPath("2-1"); break;
        // The location, address included, comes from a listing of the simulated bus itself, so
        // this uses up no byte of the script.
        case Search::Attachment: {
            std::vector<std::shared_ptr<IUsbListedDevice>> listed;
            bus.ListDevices(kVendorId, listed);
            for (const auto& entry : listed) {
                if (const UsbDeviceLocation at = entry->Location(); at.portPath == kLoggerPort)
                    device.SetAttachment(at);
            }
            break;
        }
    }
}

std::string Of(std::size_t n, const char* what) { return std::to_string(n) + " " + what; }

// What the download hands out, against what went over the wire.
class DownloadChecks {
public:
    // The flag must match the download that is run: it decides whether Block or Progress takes the
    // served data, and each data read can be taken only once.
    DownloadChecks(WireLog& wire, bool commandLine) : m_wire(wire), m_commandLine(commandLine) {}

    // The command line's sink: a block's records as they arrive.
    void Block(std::span<const LogRecord> records, int count) {
        const std::span<const std::uint8_t> served = TakeServed(count);
        // The sizes are compared first, so that memcmp stays within both spans.
        if (records.size() * LogRecord::kSize != served.size())
            Fault("block " + std::to_string(m_blocks) + " handed out " + Of(records.size(), "records") + ", not " +
                  Of(served.size() / LogRecord::kSize, "records"));
        if (std::memcmp(records.data(), served.data(), served.size()) != 0)
            Fault("block " + std::to_string(m_blocks) + " differs from what the logger sent");
        m_handedOut += records.size();
    }

    // Progress after each block; for the window, whose records come only at the end, it is
    // where the block just read is taken note of.
    void Progress(int recordsRead, int count) {
        // Must be called once per block here: a further call, even one reporting no records, would
        // find the data read already used and fault.
        if (!m_commandLine) {
            const std::span<const std::uint8_t> served = TakeServed(count);
            const std::size_t at = m_expected.size();
            m_expected.resize(at + served.size() / LogRecord::kSize);
            std::memcpy(m_expected.data() + at, served.data(), served.size());
            m_handedOut = m_expected.size();
        }
        // The figure is the running total, not the size of this block. In a streamed download
        // Block must therefore come before the Progress of the same block.
        if (recordsRead < 0 || static_cast<std::size_t>(recordsRead) != m_handedOut)
            Fault("progress says " + Of(static_cast<std::size_t>(recordsRead), "records read") + " after " +
                  Of(m_handedOut, "records"));
    }

    // Checks that hold for every outcome come first, then those of the outcome itself. What is
    // left after Success and BlockFailed has no count, so it must report -1 and have handed out
    // nothing.
    void Outcome(const DownloadResult& result) {
        if (result.outcome == DownloadOutcome::Stopped) Fault("the download stopped, though nothing asked it to");
        if (m_wire.pauseOwed) Fault("the download's last command had no pause after it");
        if (result.outcome == DownloadOutcome::Success) {
            Succeeded(result);
            return;
        }
        if (std::string(DownloadFailureText(result.outcome)).empty()) Fault("a failure with no text for the user");
        if (!result.records.empty()) Fault("a failed download kept " + Of(result.records.size(), "records"));
        if (result.outcome == DownloadOutcome::BlockFailed) {
            BlockFailed(result);
            return;
        }
        if (result.count != -1) Fault("a download that has no count gives " + std::to_string(result.count));
        if (m_handedOut != 0) Fault("a download that has no count handed out " + Of(m_handedOut, "records"));
        const TransferFailure& transfer = result.failure.transfer;
        // The count lies in bytes 2 and 3 of the reply, so with no failed transfer only a reply of
        // less than 4 bytes explains the failure: 3 is accepted here, 4 is a fault.
        if (result.outcome == DownloadOutcome::CountFailed && transfer.transfer == LoggerTransfer::None &&
            result.failure.countReplyLength >= 4)
            Fault("the count failed with every transfer made and a reply of " +
                  Of(result.failure.countReplyLength, "bytes"));
        FailedTransfer(transfer);
    }

private:
    // The records of the block being handed out as the logger sent them, after checking that
    // the logger did: a data read that brought them, unused so far, asked for where they lie.
    std::span<const std::uint8_t> TakeServed(int count) {
        const std::string block = "block " + std::to_string(m_blocks + 1);
        if (!m_wire.countSaid || *m_wire.countSaid != count)
            Fault(block + " came with a count of " + std::to_string(count) + ", not the logger's " +
                  (m_wire.countSaid ? std::to_string(*m_wire.countSaid) : std::string("(none)")));
        // Blocks come in order, so the number already taken gives this one's first record. With a
        // count of 0 the first block is already beyond the end.
        const int first = m_blocks * kRecordsPerBlock;
        if (first >= count) Fault(block + " is beyond the count of " + std::to_string(count));
        if (!m_wire.lastData || m_wire.lastDataUsed) Fault(block + " handed out records no data read brought");
        const WireLog::Data& data = *m_wire.lastData;
        // The last block may be partial: with a count of two blocks and 10 records, the third
        // needs 10 * kRecordSize bytes. A longer read is accepted and only these bytes are
        // returned.
        const std::size_t bytes = static_cast<std::size_t>(std::min(kRecordsPerBlock, count - first)) * kRecordSize;
        if (data.bytes.size() < bytes)
            Fault(block + " needs " + Of(bytes, "bytes") + ", its data read brought " + Of(data.bytes.size(), "bytes"));
        // An empty position compares unequal too, so a block request that never reached the logger
        // is caught here.
        if (data.position != static_cast<std::uint32_t>(first))
            Fault(block + " was asked for at record " +
                  (data.position ? std::to_string(*data.position) : std::string("(none)")) + ", not " +
                  std::to_string(first));
        m_wire.lastDataUsed = true;
        ++m_blocks;
        // This points into the wire log's own copy, so it must be used before the next data read
        // replaces that.
        return {data.bytes.data(), bytes};
    }

    void Succeeded(const DownloadResult& result) {
        if (!m_wire.countSaid || result.count != *m_wire.countSaid)
            Fault("a download gives a count of " + std::to_string(result.count) + ", the logger said " +
                  (m_wire.countSaid ? std::to_string(*m_wire.countSaid) : std::string("none")));
        if (m_handedOut != static_cast<std::size_t>(result.count))
            Fault("a whole download of " + Of(static_cast<std::size_t>(result.count), "records") + " handed out " +
                  std::to_string(m_handedOut));
        if (m_commandLine) {
            if (!result.records.empty()) Fault("a streamed download kept its records");
            return;
        }
        // The check for empty keeps memcmp from being given the null pointer an empty vector may
        // return.
        if (result.records.size() != m_expected.size() ||
            (!m_expected.empty() &&
             std::memcmp(result.records.data(), m_expected.data(), m_expected.size() * LogRecord::kSize) != 0))
            Fault("the window's " + Of(result.records.size(), "records") + " differ from the " +
                  Of(m_expected.size(), "records") + " the logger sent");
    }

    void BlockFailed(const DownloadResult& result) {
        const DownloadFailure& f = result.failure;
        if (!m_wire.countSaid || result.count != *m_wire.countSaid)
            Fault("a failed block with a count of " + std::to_string(result.count) + ", not the logger's");
        // Rounded up: kRecordsPerBlock + 1 records make 2 blocks. A count of 0 makes none, so any
        // block failure reported for it is a fault.
        const int blocks = (result.count + kRecordsPerBlock - 1) / kRecordsPerBlock;
        if (f.blocks != blocks || f.block < 1 || f.block > blocks)
            Fault("block " + std::to_string(f.block) + " of " + std::to_string(f.blocks) + " failed, of " +
                  std::to_string(blocks) + " blocks");
        const std::size_t before = static_cast<std::size_t>(f.block - 1) * kRecordsPerBlock;
        // The window notes a block only once its address commands are through.
        if (m_commandLine ? m_handedOut != before : m_handedOut > before)
            Fault("block " + std::to_string(f.block) + " failed after " + Of(m_handedOut, "records"));
        if (f.recordsNeeded != std::min(kRecordsPerBlock, result.count - static_cast<int>(before)))
            Fault("block " + std::to_string(f.block) + " failed needing " + std::to_string(f.recordsNeeded) +
                  " records");
        // With no failed transfer, only a shortage explains the failure: 9 records of 10 needed
        // pass, 10 of 10 do not.
        if (f.transfer.transfer == LoggerTransfer::None && f.recordsReceived >= f.recordsNeeded)
            Fault("block " + std::to_string(f.block) + " failed with every transfer made and " +
                  std::to_string(f.recordsReceived) + " of " + std::to_string(f.recordsNeeded) + " records");
        FailedTransfer(f.transfer);
    }

    static void FailedTransfer(const TransferFailure& transfer) {
        if (transfer.transfer != LoggerTransfer::None && transfer.status == USBIO_ERR_SUCCESS)
            Fault("a failed transfer whose status is success");
    }

    // Shared with the bus, which fills it in during the transfers; TakeServed writes back that a
    // data read is used.
    WireLog& m_wire;
    bool m_commandLine;
    int m_blocks = 0;  // taken so far; messages count blocks from 1, as DownloadFailure does
    std::size_t m_handedOut = 0;
    // Filled only for the window; a streamed download is compared block by block and leaves it
    // empty.
    std::vector<LogRecord> m_expected;
};

// The reset the window and the command line offer after a whole download: done only when the
// logger took the command and answered it.
void CheckReset(CLoggerDevice& device, WireLog& wire) {
    // Until this is set, the bus treats a reset command as a fault. The fields cleared next still
    // describe the download's last command, which must not count as the reset's.
    wire.resetAllowed = true;
    wire.command = 0;
    wire.commandWritten = wire.commandAnswered = false;
    const bool done = ResetStorage(device);
    // Answered means that the read after the command succeeded, whatever bytes it brought.
    const bool taken = wire.command == CMD_RESET_STORAGE && wire.commandWritten && wire.commandAnswered;
    if (done != taken)
        Fault(done ? "a reset reported done that the logger did not take and answer"
                   : "a reset reported failed that the logger took and answered");
    if (wire.pauseOwed) Fault("the reset command had no pause after it");
}

}  // namespace

DownloadOutcome RunHostileDownload(const std::uint8_t* data, std::size_t size) {
    FuzzBytes input(data, size);
    const Setup setup = ReadSetup(input);

    auto sim = SimBus::Create();
    // Added before the logger so as to be listed ahead of it. It shares the vendor, and its
    // product number differs in the lowest bit.
    if (setup.connection == Connection::AnotherDeviceAhead) sim->AddDevice(kVendorId, kProductId ^ 1u);
    auto logger = std::make_shared<VirtualLogger>(StoredRecords(setup.records), setup.bcdDevice);
    logger->SetTrafficLogging(false);
    const SimDeviceId id = sim->AddLogger(logger, kLoggerPort);
    // What is left of the input is the script of the logger's answers.
    const auto bus = std::make_shared<HostileBus>(sim, id, input);
    WireLog& wire = bus->Wire();

    CLoggerDevice device(bus);
    // The search is aimed before the bus breaks: a failing listing counts its listings.
    AimSearch(device, *sim, setup.search);
    BreakConnection(*sim, id, *logger, setup);
    // No time is really spent: the pause is only reported to the bus, which faults on a packet
    // sent while one is still owed.
    device.SetSleeper([&bus](std::chrono::milliseconds pause) { bus->Paused(pause); });
    DownloadChecks checks(wire, setup.commandLine);
    const DownloadProgress progress = [&](int read, int count) { checks.Progress(read, count); };
    const DownloadResult result =
        setup.commandLine
            ? StreamRecords(
                  device, [&](std::span<const LogRecord> records, int count) { checks.Block(records, count); },
                  progress)
            : DownloadRecords(device, progress);
    checks.Outcome(result);
    if (setup.resetAfter && result.outcome == DownloadOutcome::Success) CheckReset(device, wire);
    return result.outcome;
}

}  // namespace kx470::fuzz

// The outcome is dropped because a failed download is a valid result; a broken check aborts before
// this returns.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kx470::fuzz::RunHostileDownload(data, size);
    return 0;
}
