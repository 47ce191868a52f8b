// SPDX-License-Identifier: GPL-3.0-or-later
// Command packets, reply values, the pause after every command, and the read position.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/LoggerRig.h"

namespace kx470::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Field;

// Sends commands to a simulated logger and checks the packets that arrive, the value returned and
// the pause that follows. SendCommand binds the endpoints if needed, writes the packet, reads the
// reply and then pauses; it returns the 16-bit reply value, or -1 if a step failed. SetReadAddress
// is made of four such commands. The rig records pauses together with the number of bus events
// before them, which lets a test check the order; the last test uses a device without the rig, so
// that it really waits.
std::vector<std::uint8_t> CommandPacket(std::uint8_t low, std::uint8_t high) {
    return test::CommandPacket(static_cast<std::uint16_t>(low | (high << 8)));
}

class Commands : public ::testing::Test {
protected:
    LoggerRig rig;
    // The record count is the reply value most tests look for. Its two bytes differ, so swapped or
    // missing bytes show up in the result.
    SimDeviceId logger = rig.AddLogger(0x0100, 0x1234);
    void SetUp() override { ASSERT_TRUE(rig.device.Connect()); }
};

struct PacketCase {
    std::string name;
    // Wider than what is sent: 0x12345678 goes out as 0x78, 0x56, and -1 as 0xFF, 0xFF.
    std::int32_t code;
    std::uint8_t low, high;
};

class CommandPackets : public Commands, public ::testing::WithParamInterface<PacketCase> {};

TEST_P(CommandPackets, CarryTheLow16BitsOfTheCode) {
    rig.device.SendCommand(GetParam().code);
    EXPECT_THAT(rig.Logger(logger).CommandPackets(), ElementsAre(CommandPacket(GetParam().low, GetParam().high)));
}

INSTANTIATE_TEST_SUITE_P(Codes, CommandPackets,
                         ::testing::Values(PacketCase{"RecordCount", CMD_GET_RECORD_COUNT, 0x0F, 0x00},
                                           PacketCase{"ResetStorage", CMD_RESET_STORAGE, 0x0F, 0x99},
                                           PacketCase{"Cmd0100", CMD_0100, 0x00, 0x01},
                                           PacketCase{"BitsAbove15Ignored", CMD_RESET_STORAGE + 65536, 0x0F, 0x99},
                                           PacketCase{"NegativeCode", -1, 0xFF, 0xFF},
                                           PacketCase{"WideCode", 0x12345678, 0x78, 0x56}),
                         [](const auto& info) { return info.param.name; });

struct CountCase {
    int records;
};

class ReplyValue : public ::testing::TestWithParam<CountCase> {};

// The counts 0x8000 and 65535 have the top bit set and must come back positive. Read as signed,
// 65535 would be -1 and look like a failed command.
TEST_P(ReplyValue, IsTheUnsigned16BitNumberOfBytes2And3) {
    LoggerRig rig;
    rig.AddLogger(0x0100, GetParam().records);
    ASSERT_TRUE(rig.device.Connect());
    EXPECT_EQ(rig.device.SendCommand(CMD_GET_RECORD_COUNT), GetParam().records);
}

INSTANTIATE_TEST_SUITE_P(Counts, ReplyValue,
                         ::testing::Values(CountCase{0}, CountCase{1}, CountCase{255}, CountCase{256},
                                           CountCase{0x8000}, CountCase{65535}),
                         [](const auto& info) { return "Records" + std::to_string(info.param.records); });

// The value's low byte is at offset 2 and its high byte at offset 3. Three bytes of reply thus
// give 0x34, and two or fewer give 0.
struct ShortReplyCase {
    std::size_t length;
    int expected;  // of a reply whose value is 0x1234
};

class ShortReply : public Commands, public ::testing::WithParamInterface<ShortReplyCase> {};

// A short reply counts as a reply, so even an empty one gives 0 and not -1.
TEST_P(ShortReply, MissingBytesReadAsZero) {
    rig.Logger(logger).InjectShortReply(FaultTrigger::Once(1), GetParam().length);
    EXPECT_EQ(rig.device.SendCommand(CMD_GET_RECORD_COUNT), GetParam().expected);
    EXPECT_EQ(rig.device.SendCommand(CMD_GET_RECORD_COUNT), 0x1234);  // the next reply is whole again
}

INSTANTIATE_TEST_SUITE_P(Lengths, ShortReply,
                         ::testing::Values(ShortReplyCase{0, 0}, ShortReplyCase{1, 0}, ShortReplyCase{2, 0},
                                           ShortReplyCase{3, 0x34}, ShortReplyCase{4, 0x1234}),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param.length); });

// What goes wrong with one command, and what the command must come to.
struct FailureCase {
    std::string name;
    std::function<void(SimBus&, VirtualLogger&, SimDeviceId)> inject;
    // 0x1234 without a fault, -1 for each of the failures.
    int result;
    bool replyRead;  // whether an IN transfer was started
};

class CommandFailure : public Commands, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CommandFailure, ReturnsItsResultOnlyAfterThePause) {
    GetParam().inject(*rig.bus, rig.Logger(logger), logger);
    // Drops the events of connecting, so the counts below belong to this one command.
    rig.bus->ClearEvents();
    EXPECT_EQ(rig.device.SendCommand(CMD_GET_RECORD_COUNT), GetParam().result);
    // One pause is due even if the command was never written.
    ASSERT_EQ(rig.pauses.size(), 1u);
    EXPECT_EQ(rig.pauses[0].duration, std::chrono::milliseconds(30));
    EXPECT_EQ(rig.pauses[0].busEventsBefore, rig.bus->Events().size());  // nothing after the pause
    // No reply is read after a failed bind or write. A stall on the first transfer therefore shows
    // no IN transfer, while one on the second shows the reply read that failed.
    EXPECT_EQ(rig.bus->EventsOf(BusOp::kBulkIn).size(), GetParam().replyRead ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CommandFailure,
    ::testing::Values(
        FailureCase{"None", [](SimBus&, VirtualLogger&, SimDeviceId) {}, 0x1234, true},
        FailureCase{"BindFails",
                    [](SimBus& bus, VirtualLogger&, SimDeviceId id) {
                        bus.InjectBindFailure(id, 0x02, FaultTrigger::Always());
                    },
                    -1, false},
        FailureCase{
            "WriteFails",
            [](SimBus& bus, VirtualLogger&, SimDeviceId id) { bus.InjectWriteFailure(id, FaultTrigger::Once(1)); }, -1,
            false},
        FailureCase{"WriteTimesOut",
                    [](SimBus& bus, VirtualLogger&, SimDeviceId id) {
                        bus.InjectWriteFailure(id, FaultTrigger::Once(1), USBIO_ERR_TIMEOUT);
                    },
                    -1, false},
        FailureCase{"ReplyNeverComes",
                    [](SimBus&, VirtualLogger& logger, SimDeviceId) { logger.InjectNoReply(FaultTrigger::Once(1)); },
                    -1, true},
        FailureCase{
            "ReplyReadFails",
            [](SimBus& bus, VirtualLogger&, SimDeviceId id) { bus.InjectReadFailure(id, FaultTrigger::Once(1)); }, -1,
            true},
        FailureCase{"CommandPipeStalls",
                    [](SimBus&, VirtualLogger& logger, SimDeviceId) { logger.InjectStall(FaultTrigger::Once(1)); }, -1,
                    false},
        FailureCase{"ReplyPipeStalls",
                    [](SimBus&, VirtualLogger& logger, SimDeviceId) { logger.InjectStall(FaultTrigger::Once(2)); }, -1,
                    true},
        FailureCase{"Unplugged", [](SimBus& bus, VirtualLogger&, SimDeviceId id) { bus.Unplug(id); }, -1, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(Commands, TimedOutReplyIsReportedAsTimeOut) {
    rig.Logger(logger).InjectNoReply(FaultTrigger::Once(1));
    EXPECT_EQ(rig.device.SendCommand(CMD_0100), -1);
    // SendCommand returns -1 for any failure; only the status on the bus tells a time-out from the
    // others.
    EXPECT_EQ(rig.bus->EventsOf(BusOp::kBulkIn).back().status, USBIO_ERR_TIMEOUT);
}

TEST_F(Commands, WhileBindingKeepsFailingNoTransferStarts) {
    rig.bus->InjectBindFailure(logger, 0x86, FaultTrigger::Always());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rig.device.SendCommand(CMD_GET_RECORD_COUNT), -1);
    // Each command tries to bind again and makes four attempts, 12 in all, although 0x86 fails
    // every time.
    EXPECT_EQ(rig.bus->EventsOf(BusOp::kBindEndpoint).size(), 3u * 4u);  // tried whole each time
    EXPECT_TRUE(rig.bus->EventsOf(BusOp::kBulkOut).empty());
    EXPECT_THAT(rig.pauses, Each(Field(&RecordedPause::duration, std::chrono::milliseconds(30))));
    // Needed beside the line above, because Each also accepts an empty list.
    EXPECT_EQ(rig.pauses.size(), 3u);
}

// The fault is injected once, but the halt it causes stays until the next Connect.
TEST_F(Commands, StalledPipeWorksAgainAfterReconnecting) {
    rig.Logger(logger).InjectStall(FaultTrigger::Once(1));
    EXPECT_EQ(rig.device.SendCommand(CMD_GET_RECORD_COUNT), -1);
    EXPECT_EQ(rig.device.SendCommand(CMD_GET_RECORD_COUNT), -1);  // the endpoint stays halted
    ASSERT_TRUE(rig.device.Connect());
    EXPECT_EQ(rig.device.SendCommand(CMD_GET_RECORD_COUNT), 0x1234);
}

TEST_F(Commands, ResetStorageEmptiesTheLogger) {
    // The reply's value doesn't matter here, only that the command did not fail with -1.
    EXPECT_GE(rig.device.SendCommand(CMD_RESET_STORAGE), 0);
    EXPECT_EQ(rig.device.SendCommand(CMD_GET_RECORD_COUNT), 0);
    // The vector starts out as zeros, so the 0xFF bytes must come from the read.
    std::vector<std::uint8_t> block(kBlockBytes);
    ASSERT_EQ(rig.device.ReadBlock(BlockOf(block)), kRecordsPerBlock);
    EXPECT_THAT(block, Each(0xFF));  // erased storage
}

struct AddressCase {
    std::int32_t position;
    std::vector<std::vector<std::uint8_t>> packets;
};

class ReadAddress : public Commands, public ::testing::WithParamInterface<AddressCase> {};

// One command carries one byte of the position, with 0x1F for the lowest up to 0x4F for the
// highest. 0x12345678 is sent as 0x78, 0x56, 0x34, 0x12. The position is signed here but unsigned
// in the logger, so -1 arrives as 0xFFFFFFFF.
TEST_P(ReadAddress, SendsFourCommandsLowByteFirst) {
    rig.device.SetReadAddress(GetParam().position);
    EXPECT_THAT(rig.Logger(logger).CommandPackets(), ElementsAreArray(GetParam().packets));
    EXPECT_EQ(rig.Logger(logger).ReadPosition(), static_cast<std::uint32_t>(GetParam().position));
    // Each of the four is an ordinary command with its own pause.
    EXPECT_EQ(rig.pauses.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Positions, ReadAddress,
                         ::testing::Values(AddressCase{256,
                                                       {CommandPacket(0x1F, 0x00), CommandPacket(0x2F, 0x01),
                                                        CommandPacket(0x3F, 0x00), CommandPacket(0x4F, 0x00)}},
                                           AddressCase{0x12345678,
                                                       {CommandPacket(0x1F, 0x78), CommandPacket(0x2F, 0x56),
                                                        CommandPacket(0x3F, 0x34), CommandPacket(0x4F, 0x12)}},
                                           AddressCase{-1,
                                                       {CommandPacket(0x1F, 0xFF), CommandPacket(0x2F, 0xFF),
                                                        CommandPacket(0x3F, 0xFF), CommandPacket(0x4F, 0xFF)}}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// The second write fails, so the logger gets the packets for bytes 0, 2 and 3 but not the one for
// byte 1, which holds the 1 of 256.
TEST_F(Commands, AFailedAddressCommandDoesNotStopTheOthers) {
    rig.bus->InjectWriteFailure(logger, FaultTrigger::Once(2));
    rig.device.SetReadAddress(256);
    EXPECT_THAT(rig.Logger(logger).CommandPackets(),
                ElementsAre(CommandPacket(0x1F, 0x00), CommandPacket(0x3F, 0x00), CommandPacket(0x4F, 0x00)));
    // The failed write is an event on the bus too, so there are four events for three packets.
    EXPECT_EQ(rig.bus->EventsOf(BusOp::kBulkOut).size(), 4u);
    EXPECT_EQ(rig.pauses.size(), 4u);
}

TEST(RealSleeper, EveryCommandReallyPauses) {
    auto bus = SimBus::WithLogger(10);
    CLoggerDevice device(bus);
    ASSERT_TRUE(device.Connect());
    // A steady clock, since a change of the system time must not affect the measured span.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) device.SendCommand(CMD_GET_RECORD_COUNT);
    // Three pauses make at least 90 ms. There is no upper limit because a sleep may last longer
    // than asked.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 3 * std::chrono::milliseconds(30));
}

}  // namespace
}  // namespace kx470::test
