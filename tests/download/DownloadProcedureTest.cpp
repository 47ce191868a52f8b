// SPDX-License-Identifier: GPL-3.0-or-later
// The download and reset procedures on a simulated bus: which packets go out in which order,
// and what is handed back when the logger misbehaves.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "download/DownloadProcedure.h"
#include "sim/SimBus.h"
#include "sim/VirtualLogger.h"
#include "tests/support/Faults.h"
#include "tests/support/LoggerRig.h"
#include "tests/support/Packets.h"

namespace kx470 {
namespace {

// Runs the download, streaming and reset procedures against a simulated logger and checks both the
// result and the exact commands sent. A download opens with two commands; then each block of up to
// 256 records takes one request and four address commands, which AddressCommands spells out from
// the lowest byte up: position 256 gives 00, 01, 00, 00. So 600 records cost 2 + 3 * 5 = 17
// packets. The fault tables count in the same way, to place a fault at a certain reply and to tell
// how many packets went out before the download gave up.
std::vector<std::string> AddressCommands(int position) {
    std::vector<std::string> said;
    const char* kinds[] = {"1F", "2F", "3F", "4F"};
    for (int i = 0; i < 4; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "C:%02X%s", (static_cast<unsigned>(position) >> (8 * i)) & 0xFF, kinds[i]);
        said.push_back(text);
    }
    return said;
}

using Rig = test::LoggerRig;
using test::Conversation;
namespace faults = test::faults;

// Zero means that each recorded pause was exactly 30 ms; the rig records pauses instead of
// sleeping.
int PausesNot30ms(const Rig& rig) {
    int n = 0;
    for (const auto& p : rig.pauses) n += p.duration != std::chrono::milliseconds(30) ? 1 : 0;
    return n;
}

TEST(DownloadProcedure, ReadsWholeBlocksAndMovesTheReadAddressAfterEach) {
    // The counts sit around the block borders: none, one, exactly 256, one more than that, and
    // 65535, which is 255 full blocks and a last one of 255 records.
    const struct {
        int count;
        int blocks;
        std::uint16_t bcd;
    } cases[] = {{0, 0, 0x0100},    {1, 1, 0x0200},       {256, 1, 0x0100},    {257, 2, 0x0200},
                 {1000, 4, 0x0000}, {65535, 256, 0x0100}, {65535, 256, 0x0200}};
    for (const auto& c : cases) {
        Rig rig(c.count, c.bcd);
        std::vector<int> progress;
        // Called once per block with the records so far. For 257 records that is 256, then 257:
        // the last value is the count, not the end of the block.
        const DownloadResult result = DownloadRecords(rig.device, [&](int done, int total) {
            EXPECT_EQ(total, c.count);
            progress.push_back(done);
        });

        ASSERT_EQ(result.outcome, DownloadOutcome::Success) << c.count;
        EXPECT_EQ(result.count, c.count);
        ASSERT_EQ(result.records.size(), static_cast<std::size_t>(c.count));
        for (int i = 0; i < c.count; ++i) {
            // Stops at the first record that differs, as a shifted download could otherwise report
            // up to 65535 failures.
            ASSERT_EQ(result.records[static_cast<std::size_t>(i)].bytes, rig.records[static_cast<std::size_t>(i)].bytes)
                << "record " << i << " of a logger of " << c.count;
        }

        std::vector<std::string> expected = {"C:0100", "C:000F"};
        for (int b = 0; b < c.blocks; ++b) {
            expected.push_back("B");
            // The address moves by a whole block even after a partly filled one, and also after
            // the last. For 257 records it goes to 256 and then 512; for 65535 it ends at 65536,
            // the one case here where the third address byte is not zero.
            for (const auto& a : AddressCommands(256 * (b + 1))) expected.push_back(a);
        }
        EXPECT_EQ(Conversation(*rig.logger), expected) << c.count;
        // Every command paused for 30 ms, none really waited.
        EXPECT_EQ(rig.pauses.size(), static_cast<std::size_t>(2 + 4 * c.blocks));
        EXPECT_EQ(PausesNot30ms(rig), 0) << c.count;
        ASSERT_EQ(progress.size(), static_cast<std::size_t>(c.blocks));
        // An empty logger reports no progress, and back() must not be called on an empty vector.
        if (c.blocks > 0) {
            EXPECT_EQ(progress.back(), c.count);
        }
        EXPECT_TRUE(rig.device.IsConnected()) << "the connection stays open for a reset";
    }
}

TEST(DownloadProcedure, FailuresHandOutNoRecordsAndStopTalking) {
    const struct {
        const char* name;
        test::Fault fault;
        DownloadOutcome outcome;
        // The count in the result: -1 if the download failed before the count was known, otherwise
        // 600 even though no records are handed out.
        int countSeen;
        // Shows where the talking stopped. A stall in the second block gives 8: two opening
        // commands, the first request, its four address commands and the second request. A command
        // whose write fails is not counted, so "count write fails" has 1.
        std::size_t packetsSent;
    } cases[] = {
        {"no logger", faults::Unplugged(), DownloadOutcome::ConnectFailed, -1, 0},
        {"count write fails", faults::WriteFails(2), DownloadOutcome::CountFailed, -1, 1},
        {"count never answered", faults::NoReply(2), DownloadOutcome::CountFailed, -1, 2},
        {"first block lost", faults::DataLost(1), DownloadOutcome::BlockFailed, 600, 3},
        {"block request unanswered", faults::NoReply(3), DownloadOutcome::BlockFailed, 600, 3},
        {"second block stalls", faults::DataLost(2, USBIO_ERR_STALL), DownloadOutcome::BlockFailed, 600, 3 + 4 + 1},
        // 600 records: the last block must carry 88 of them.
        {"last block short", faults::ShortData(3, 87 * 64), DownloadOutcome::BlockFailed, 600, 2 + 5 + 5 + 1},
        {"middle block one byte short", faults::ShortData(2, 16383), DownloadOutcome::BlockFailed, 600, 3 + 4 + 1},
        // A reply too short to hold the count would read as a smaller one.
        {"count reply 3 bytes", faults::ShortReply(2, 3), DownloadOutcome::CountFailed, -1, 2},
        // Without CMD_0100 the read position is wherever an earlier conversation left it.
        {"CMD_0100 unanswered", faults::NoReply(1), DownloadOutcome::CountFailed, -1, 1},
        // The second block would come from the first block's place: all four address
        // commands are still sent, then the download stops.
        {"address command lost", faults::NoReply(2 + 1 + 2), DownloadOutcome::BlockFailed, 600, 3 + 4},
    };
    for (const auto& c : cases) {
        // A new rig for each case, so neither a fault nor earlier traffic carries over into the
        // counts.
        Rig rig(600);
        c.fault(*rig.bus, *rig.logger);
        const DownloadResult result = DownloadRecords(rig.device);
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_EQ(result.count, c.countSeen) << c.name;
        // Blocks that arrived before the failure are dropped too: a caller gets the whole download
        // or no records.
        EXPECT_TRUE(result.records.empty()) << c.name;
        EXPECT_EQ(rig.logger->CommandPackets().size(), c.packetsSent) << c.name;
    }
}

// Faults a download survives whole: nothing it needs is missing.
TEST(DownloadProcedure, FaultsThatCostNoRecordLeaveTheDownloadWhole) {
    // The counterparts of two failures above. With 88 * 64 bytes the last block holds the 88
    // records still needed, one more than in "last block short". The lost address reply is number
    // 16, the third of the four after the last block, when nothing more will be read.
    const struct {
        const char* name;
        test::Fault fault;
    } cases[] = {
        // 600 records: the last block need carry only 88 of them.
        {"last block carries just the records still needed", faults::ShortData(3, 88 * 64)},
        // Replies: 0100, count, then per block one reply and four address replies; no block
        // depends on the address sent after the last one.
        {"address lost after the last block", faults::NoReply(2 + 5 + 5 + 1 + 3)},
    };
    for (const auto& c : cases) {
        Rig rig(600);
        c.fault(*rig.bus, *rig.logger);
        const DownloadResult result = DownloadRecords(rig.device);
        ASSERT_EQ(result.outcome, DownloadOutcome::Success) << c.name;
        // Must come before memcmp, which reads 600 records from both sides.
        ASSERT_EQ(result.records.size(), 600u) << c.name;
        EXPECT_EQ(std::memcmp(result.records.data(), rig.records.data(), 600 * sizeof(LogRecord)), 0) << c.name;
    }
}

TEST(DownloadProcedure, StreamingHandsOutEachBlockAndStopsWhenAsked) {
    Rig rig(600);
    std::vector<std::size_t> blocks;
    std::vector<LogRecord> seen;
    const DownloadResult whole = StreamRecords(rig.device, [&](std::span<const LogRecord> block, int count) {
        EXPECT_EQ(count, 600);
        blocks.push_back(block.size());
        // The records are copied out of the span, because the result of a stream does not contain
        // them.
        seen.insert(seen.end(), block.begin(), block.end());
    });
    ASSERT_EQ(whole.outcome, DownloadOutcome::Success);
    EXPECT_TRUE(whole.records.empty()) << "a stream keeps nothing";
    // The last block is cut to the records that exist: 256 + 256 + 88 = 600.
    EXPECT_EQ(blocks, (std::vector<std::size_t>{256, 256, 88}));
    ASSERT_EQ(seen.size(), 600u);
    EXPECT_EQ(std::memcmp(seen.data(), rig.records.data(), 600 * sizeof(LogRecord)), 0);

    Rig stopping(600);
    int sunk = 0;
    // The last argument is asked whether to stop, and says yes once the first block has been
    // handed out.
    const DownloadResult stopped = StreamRecords(
        stopping.device, [&](std::span<const LogRecord>, int) { ++sunk; }, {}, [&] { return sunk == 1; });
    EXPECT_EQ(stopped.outcome, DownloadOutcome::Stopped);
    EXPECT_EQ(sunk, 1);
    // Two opening commands, one block request and its four address commands: the block under way
    // is finished with its address before the download stops.
    EXPECT_EQ(Conversation(*stopping.logger).size(), 2u + 5u) << "nothing more is sent once stopped";
}

TEST(DownloadProcedure, ResetSendsTheResetCommandAndReportsItsFate) {
    Rig rig(10);
    ASSERT_EQ(DownloadRecords(rig.device).outcome, DownloadOutcome::Success);
    // Forgets the download's commands, so the conversation below consists of the reset alone.
    rig.logger->ClearTraffic();
    EXPECT_TRUE(ResetStorage(rig.device));
    EXPECT_EQ(Conversation(*rig.logger), std::vector<std::string>{"C:990F"});
    EXPECT_TRUE(rig.logger->Records().empty());

    // First a reset whose command gets no reply, then one with the logger gone. Both must report
    // false, so that a caller does not take the storage for cleared.
    rig.logger->InjectNoReply(FaultTrigger::Once(1));
    EXPECT_FALSE(ResetStorage(rig.device));
    rig.bus->Unplug(0);
    EXPECT_FALSE(ResetStorage(rig.device));
}

}  // namespace
}  // namespace kx470
