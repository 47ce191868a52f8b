// SPDX-License-Identifier: GPL-3.0-or-later
// Data blocks: the request, where the records come from, failures, short blocks, and a whole
// download of a full logger.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "tests/support/LoggerRig.h"

namespace kx470::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAreArray;

// Reads data blocks from a simulated logger and checks the bytes delivered, the bus events and the
// recorded failure. The fixture connects first; a test may then inject a fault, calls ReadBlock
// and compares the destination with the model's own records, laid out by this helper, which stops
// at the last record. A block read is a request write, a reply read and a data read, in that
// order, and the fault cases hit each of these steps.
std::vector<std::uint8_t> RecordBytes(const std::vector<LogRecord>& records, std::size_t first, std::size_t count) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = first; i < first + count && i < records.size(); ++i)
        out.insert(out.end(), records[i].bytes.begin(), records[i].bytes.end());
    return out;
}

class Blocks : public ::testing::Test {
protected:
    LoggerRig rig;
    // 300 records fill one block of 256 and leave 44 for the next, so both a full and a partly
    // filled block can be read.
    SimDeviceId logger = rig.AddLogger(0x0100, 300);
    // The fill differs from 0xFF, which erased storage gives, and from 0, which stands for data
    // that did not arrive. A byte still at 0xAB was therefore not written.
    std::vector<std::uint8_t> block = std::vector<std::uint8_t>(kBlockBytes, 0xAB);
    void SetUp() override { ASSERT_TRUE(rig.device.Connect()); }
    const std::vector<LogRecord>& Records() { return rig.Logger(logger).Records(); }
};

TEST_F(Blocks, RequestPacketAskFor32UnitsAndNoPauseFollows) {
    ASSERT_EQ(rig.device.ReadBlock(BlockOf(block)), kRecordsPerBlock);
    EXPECT_THAT(rig.Logger(logger).CommandPackets(), ElementsAreArray({BlockRequestPacket()}));
    // Unlike SendCommand, a block request is not followed by a pause.
    EXPECT_TRUE(rig.pauses.empty());
    EXPECT_EQ(Bytes(block.data(), block.size()), RecordBytes(Records(), 0, 256));
}

TEST_F(Blocks, TwoPipeLayoutSendsReplyThenDataOnOneEndpoint) {
    // The fixture's logger answers on 0x86 and sends data on 0x88. This one uses 0x85 for both, so
    // it needs a rig of its own.
    LoggerRig twoPipes;
    const SimDeviceId id = twoPipes.AddLogger(0x0200, 300);
    ASSERT_TRUE(twoPipes.device.Connect());
    // The steps of a block read are made one by one here, to look at the endpoint between them.
    // The temporary vector lives until the call has returned. Since both answers share a pipe, the
    // reply must be read first.
    ASSERT_TRUE(twoPipes.device.WritePacket(std::vector<std::uint8_t>{0xA5, 0, 0x20, 0}.data(), 4));
    VirtualLogger& model = twoPipes.Logger(id);
    EXPECT_TRUE(model.HasPendingIn(0x85));
    EXPECT_FALSE(model.HasPendingIn(0x88));
    std::vector<std::uint8_t> reply(68);
    ASSERT_TRUE(twoPipes.device.ReadReply(reply.data(), 68));
    EXPECT_TRUE(model.HasPendingIn(0x85));  // the data is still to come
    std::uint32_t moved = 0;
    ASSERT_TRUE(twoPipes.device.ReadData(block.data(), kBlockBytes, &moved));
    EXPECT_EQ(moved, kBlockBytes);
    EXPECT_FALSE(model.HasPendingIn(0x85));
}

TEST_F(Blocks, PastTheLastRecordTheStorageReadsAsErased) {
    rig.device.SetReadAddress(256);
    ASSERT_EQ(rig.device.ReadBlock(BlockOf(block)), kRecordsPerBlock);
    // Records 256 to 299 are left. The block still counts as 256 records, with the other 212 all
    // 0xFF, so the return value doesn't tell where the log ends.
    const auto stored = RecordBytes(Records(), 256, 44);
    EXPECT_EQ(Bytes(block.data(), stored.size()), stored);
    EXPECT_THAT(Bytes(block.data() + stored.size(), block.size() - stored.size()), Each(0xFF));
}

struct BlockFailureCase {
    std::string name;
    // Called once the device is connected, so the fault meets the block read and not the
    // connecting.
    std::function<void(SimBus&, VirtualLogger&, SimDeviceId)> inject;
    bool dataRead;            // whether the data read was started
    bool recovers;            // whether the next block comes through without reconnecting
    TransferFailure failure;  // what LastTransferFailure() says
};

class BlockFailure : public Blocks, public ::testing::WithParamInterface<BlockFailureCase> {};

// Any failure must return -1 with the destination as it was. When binding fails, the failure names
// the transfer that was about to start, the command write, but the endpoint that could not be
// bound, 0x88.
TEST_P(BlockFailure, LeavesTheDestinationUnchanged) {
    GetParam().inject(*rig.bus, rig.Logger(logger), logger);
    EXPECT_EQ(rig.device.ReadBlock(BlockOf(block)), -1);
    EXPECT_THAT(block, Each(0xAB));
    // The data read is the last IN transfer if it took place at all. The check for an empty list
    // comes first because back() needs an element.
    const bool dataReadStarted =
        !rig.bus->EventsOf(BusOp::kBulkIn).empty() && rig.bus->EventsOf(BusOp::kBulkIn).back().value == 0x88;
    EXPECT_EQ(dataReadStarted, GetParam().dataRead);
    const TransferFailure& failure = rig.device.LastTransferFailure();
    EXPECT_EQ(failure.transfer, GetParam().failure.transfer);
    EXPECT_EQ(failure.endpoint, GetParam().failure.endpoint);
    EXPECT_EQ(failure.status, GetParam().failure.status);
    EXPECT_EQ(failure.duringBind, GetParam().failure.duringBind);
    // A failure closes nothing: unless the device is gone or its endpoint halted, the next
    // block comes through.
    rig.bus->ClearFaults(logger);
    // The bus and the logger model hold their faults separately, so both are cleared. A halted
    // endpoint or an unplugged device outlasts this, which is why those cases don't recover.
    rig.Logger(logger).ClearFaults();
    // Still true after an unplug: a failed transfer alone doesn't end the connection.
    EXPECT_TRUE(rig.device.IsConnected());
    EXPECT_EQ(rig.device.ReadBlock(BlockOf(block)), GetParam().recovers ? kRecordsPerBlock : -1);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BlockFailure,
    ::testing::Values(
        BlockFailureCase{
            "BindFails",
            [](SimBus& bus, VirtualLogger&, SimDeviceId id) { bus.InjectBindFailure(id, 0x88, FaultTrigger::Once(1)); },
            false,
            true,
            {LoggerTransfer::CommandWrite, 0x88, USBIO_ERR_NOT_FOUND, true}},
        BlockFailureCase{
            "RequestWriteFails",
            [](SimBus& bus, VirtualLogger&, SimDeviceId id) { bus.InjectWriteFailure(id, FaultTrigger::Once(1)); },
            false,
            true,
            {LoggerTransfer::CommandWrite, 0x02, USBIO_ERR_IO, false}},
        BlockFailureCase{
            "ReplyNeverComes",
            [](SimBus&, VirtualLogger& logger, SimDeviceId) { logger.InjectNoReply(FaultTrigger::Once(1)); },
            false,
            true,
            {LoggerTransfer::ReplyRead, 0x86, USBIO_ERR_TIMEOUT, false}},
        BlockFailureCase{
            "ReplyReadFails",
            [](SimBus& bus, VirtualLogger&, SimDeviceId id) { bus.InjectReadFailure(id, FaultTrigger::Once(1)); },
            false,
            true,
            {LoggerTransfer::ReplyRead, 0x86, USBIO_ERR_IO, false}},
        BlockFailureCase{"DataReadFails",
                         [](SimBus& bus, VirtualLogger&, SimDeviceId id) {
                             // The size limits the fault to the data read. Without it the first
                             // read to fail would be the reply, as in ReplyReadFails.
                             bus.InjectReadFailure(id, FaultTrigger::Once(1), USBIO_ERR_IO, kBlockBytes);
                         },
                         true,
                         true,
                         {LoggerTransfer::DataRead, 0x88, USBIO_ERR_IO, false}},
        BlockFailureCase{"DataReadTimesOut",
                         [](SimBus& bus, VirtualLogger&, SimDeviceId id) {
                             bus.InjectReadFailure(id, FaultTrigger::Once(1), USBIO_ERR_TIMEOUT, kBlockBytes);
                         },
                         true,
                         true,
                         {LoggerTransfer::DataRead, 0x88, USBIO_ERR_TIMEOUT, false}},
        BlockFailureCase{"DataPipeStalls",
                         [](SimBus&, VirtualLogger& logger, SimDeviceId) { logger.InjectStall(FaultTrigger::Once(3)); },
                         true,
                         false,
                         {LoggerTransfer::DataRead, 0x88, USBIO_ERR_STALL, false}},
        BlockFailureCase{
            "UnpluggedBeforeTheData",
            [](SimBus& bus, VirtualLogger&, SimDeviceId id) { bus.InjectUnplug(id, FaultTrigger::Once(3)); },
            true,
            false,
            {LoggerTransfer::DataRead, 0x88, USBIO_ERR_NO_DEVICE, false}}),
    [](const auto& info) { return info.param.name; });

// A record has 64 bytes, so 100 bytes hold one whole record and 36 bytes of the next, and the
// count is 1.
struct ShortDataCase {
    std::size_t bytes;
    int records;
};

class ShortData : public Blocks, public ::testing::WithParamInterface<ShortDataCase> {};

// Short data is not a failure: even 0 bytes give 0 records and not -1.
TEST_P(ShortData, CountsWholeRecordsAndZeroesWhatDidNotArrive) {
    rig.Logger(logger).InjectShortData(FaultTrigger::Once(1), GetParam().bytes);
    EXPECT_EQ(rig.device.ReadBlock(BlockOf(block)), GetParam().records);
    const auto sent = RecordBytes(Records(), 0, 256);
    // The bytes of a cut-off record stay in the block although it isn't counted. Everything behind
    // them must be 0, not the earlier 0xAB.
    EXPECT_EQ(Bytes(block.data(), GetParam().bytes), Bytes(sent.data(), GetParam().bytes));
    EXPECT_THAT(Bytes(block.data() + GetParam().bytes, block.size() - GetParam().bytes), Each(0));
}

INSTANTIATE_TEST_SUITE_P(Lengths, ShortData,
                         ::testing::Values(ShortDataCase{0, 0}, ShortDataCase{63, 0}, ShortDataCase{64, 1},
                                           ShortDataCase{100, 1}, ShortDataCase{8192, 128},
                                           ShortDataCase{kBlockBytes - 64, 255}),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param.bytes); });

}  // namespace
}  // namespace kx470::test
