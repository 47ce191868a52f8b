// SPDX-License-Identifier: GPL-3.0-or-later
// Configuration and pipe binding in both endpoint layouts, retries, and closing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/LoggerRig.h"

namespace kx470::test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Runs a CLoggerDevice against the rig's simulated bus and reads the event log to see which
// endpoints were bound and reset, in what order, and what a failure leaves behind. Connecting
// opens and configures the logger but binds nothing; binding follows in BindPipes or in the first
// transfer, so a fault has to be injected before the step it is meant to hit. The parameterized
// tests take the expected layout from tables, and the closing tests first steer a device into a
// given state.
struct LayoutCase {
    std::uint16_t bcdDevice;
    std::uint8_t alternateSetting;
    bool twoPipe;
    std::vector<std::uint16_t> binds;   // endpoints, in order
    std::vector<std::uint16_t> resets;  // endpoints, in order
    std::uint8_t dataEndpoint;          // where a block comes from
};

// Compared position by position, so the same endpoints bound in another order fail the tests. In a
// USB endpoint address bit 0x80 means device to host: 0x86 and 0x88 read from the logger, 0x02 and
// 0x04 write to it.
const std::vector<std::uint16_t> kFourPipes = {0x86, 0x02, 0x88, 0x04};
const std::vector<std::uint16_t> kTwoPipes = {0x85, 0x06};

// Builds test names, which GoogleTest limits to letters, digits and underscores. Leading zeros are
// dropped: 0x0401 becomes Bcd401 and 0x0000 becomes Bcd0.
std::string Hex(std::uint16_t v) {
    std::ostringstream s;
    s << "Bcd" << std::hex << std::uppercase << v;
    return s.str();
}

class Layout : public ::testing::TestWithParam<LayoutCase> {
protected:
    LoggerRig rig;
    // Declared after rig because members are initialized in declaration order and this initializer
    // already uses the rig.
    SimDeviceId logger = rig.AddLogger(GetParam().bcdDevice);
};

TEST_P(Layout, ConfiguresBindsAndResetsAsTheReleaseNumberSays) {
    const LayoutCase& c = GetParam();
    ASSERT_TRUE(rig.device.Connect());
    EXPECT_EQ(rig.device.BcdDevice(), c.bcdDevice);
    EXPECT_EQ(rig.device.IsTwoPipeLayout(), c.twoPipe);
    EXPECT_EQ(rig.Logger(logger).Configuration(), 1);
    EXPECT_EQ(rig.Logger(logger).AlternateSetting(), c.alternateSetting);
    EXPECT_THAT(rig.ValuesOf(BusOp::kBindEndpoint), IsEmpty());  // binding waits for the first transfer

    ASSERT_TRUE(rig.device.BindPipes());
    EXPECT_TRUE(rig.device.ArePipesBound());
    EXPECT_THAT(rig.ValuesOf(BusOp::kBindEndpoint), ElementsAreArray(c.binds));
    EXPECT_THAT(rig.ValuesOf(BusOp::kClearHalt), ElementsAreArray(c.resets));
    // Every pipe shares the instance the search opened.
    EXPECT_EQ(rig.DevicesWith(BusOp::kOpen).size(), 1u);

    std::vector<std::uint8_t> block(kBlockBytes);
    ASSERT_EQ(rig.device.ReadBlock(BlockOf(block)), kRecordsPerBlock);
    const TrafficEntry& last = rig.Logger(logger).Traffic().back();
    EXPECT_EQ(last.endpoint, c.dataEndpoint);
    EXPECT_EQ(last.bytes.size(), kBlockBytes);
}

TEST_P(Layout, BoundPipesCauseNoFurtherBusTraffic) {
    ASSERT_TRUE(rig.device.Connect());
    ASSERT_TRUE(rig.device.BindPipes());
    const auto before = rig.bus->Events().size();
    EXPECT_TRUE(rig.device.BindPipes());
    EXPECT_EQ(rig.bus->Events().size(), before);
}

// The layout does not follow from a single threshold: 0x0303 and 0x0600 use two pipes, while
// 0x0401 between them uses four. Only 0x0000 selects alternate setting 1.
INSTANTIATE_TEST_SUITE_P(ReleaseNumbers, Layout,
                         ::testing::Values(LayoutCase{0x0000, 1, false, kFourPipes, kFourPipes, 0x88},
                                           LayoutCase{0x0100, 0, false, kFourPipes, kFourPipes, 0x88},
                                           LayoutCase{0x0401, 0, false, kFourPipes, kFourPipes, 0x88},
                                           LayoutCase{0x0200, 0, true, kTwoPipes, {}, 0x85},
                                           LayoutCase{0x0300, 0, true, kTwoPipes, {}, 0x85},
                                           LayoutCase{0x0301, 0, true, kTwoPipes, {}, 0x85},
                                           LayoutCase{0x0303, 0, true, kTwoPipes, {}, 0x85},
                                           LayoutCase{0x0600, 0, true, kTwoPipes, {}, 0x85}),
                         [](const auto& info) { return Hex(info.param.bcdDevice); });

struct PartialBindCase {
    std::uint16_t bcdDevice;
    std::uint8_t failingEndpoint;
};

class PartialBind : public ::testing::TestWithParam<PartialBindCase> {};

TEST_P(PartialBind, EveryBindAndResetIsMadeAndTheNextCallRetriesThemAll) {
    LoggerRig rig;
    const SimDeviceId logger = rig.AddLogger(GetParam().bcdDevice);
    const auto& binds = rig.Logger(logger).IsTwoPipeLayout() ? kTwoPipes : kFourPipes;
    std::vector<std::uint16_t> resets;
    // With 0x02 failing, the expected resets are 0x86, 0x88, 0x04: one failure does not keep the
    // later pipes from being bound and reset. The two-pipe layout expects no resets.
    if (!rig.Logger(logger).IsTwoPipeLayout())
        for (auto ep : kFourPipes)
            if (ep != GetParam().failingEndpoint) resets.push_back(ep);  // an unbound pipe cannot reach the bus
    // Fires on the first bind of this endpoint only, so the second BindPipes can succeed.
    rig.bus->InjectBindFailure(logger, GetParam().failingEndpoint, FaultTrigger::Once(1));
    ASSERT_TRUE(rig.device.Connect());

    EXPECT_FALSE(rig.device.BindPipes());
    EXPECT_FALSE(rig.device.ArePipesBound());
    EXPECT_THAT(rig.ValuesOf(BusOp::kBindEndpoint), ElementsAreArray(binds));
    EXPECT_THAT(rig.ValuesOf(BusOp::kClearHalt), ElementsAreArray(resets));

    rig.bus->ClearEvents();
    EXPECT_TRUE(rig.device.BindPipes());
    EXPECT_THAT(rig.ValuesOf(BusOp::kBindEndpoint), ElementsAreArray(binds));
    // One branch is a temporary, so the conditional yields a copy of kFourPipes, which the const
    // reference keeps alive to the end of the test.
    const auto& allResets = rig.Logger(logger).IsTwoPipeLayout() ? std::vector<std::uint16_t>{} : kFourPipes;
    EXPECT_THAT(rig.ValuesOf(BusOp::kClearHalt), ElementsAreArray(allResets));
    EXPECT_EQ(rig.device.SendCommand(CMD_GET_RECORD_COUNT), 600);
}

INSTANTIATE_TEST_SUITE_P(FailingPipe, PartialBind,
                         ::testing::Values(PartialBindCase{0x0100, 0x86}, PartialBindCase{0x0100, 0x02},
                                           PartialBindCase{0x0100, 0x88}, PartialBindCase{0x0100, 0x04},
                                           PartialBindCase{0x0200, 0x85}, PartialBindCase{0x0200, 0x06}),
                         [](const auto& info) {
                             std::ostringstream s;
                             // The int conversion is needed because a std::uint8_t would be
                             // streamed as a character. The case 0x0100 with 0x86 becomes
                             // Bcd100Ep86.
                             s << Hex(info.param.bcdDevice) << "Ep" << std::hex << int{info.param.failingEndpoint};
                             return s.str();
                         });

TEST(PipeBinding, WithoutAConnectionNothingIsBound) {
    LoggerRig rig;
    rig.bus->AddDevice(0x5A6D, 0x5A07);
    EXPECT_FALSE(rig.device.BindPipes());  // never connected
    EXPECT_FALSE(rig.device.Connect());
    // The search opened and read the other product, so the log must be emptied before it can show
    // that BindPipes itself touches nothing.
    rig.bus->ClearEvents();
    EXPECT_FALSE(rig.device.BindPipes());  // searched, not found
    EXPECT_THAT(rig.bus->Events(), IsEmpty());
}

// Connect does not report the refusal through its result. It shows up later as a failed bind, so
// the command returns -1 before a single byte travels.
TEST(PipeBinding, RefusedConfigurationStillConnectsButTransfersFail) {
    LoggerRig rig;
    const SimDeviceId logger = rig.AddLogger();
    rig.bus->InjectConfigurationFailure(logger, FaultTrigger::Always());
    EXPECT_TRUE(rig.device.Connect());
    EXPECT_EQ(rig.device.SendCommand(CMD_GET_RECORD_COUNT), -1);
    EXPECT_FALSE(rig.device.ArePipesBound());
    EXPECT_THAT(rig.Logger(logger).Traffic(), IsEmpty());
}

TEST(PipeBinding, TheConfigurationsAnswerIsKeptAsTheReasonTransfersFail) {
    for (const UsbStatus refusal : {USBIO_ERR_BUSY, USBIO_ERR_STALL}) {
        LoggerRig rig;
        const SimDeviceId logger = rig.AddLogger();
        // Refuses only the first configuration, so the second Connect below gets through.
        rig.bus->InjectConfigurationFailure(logger, FaultTrigger::Once(1), refusal);
        ASSERT_TRUE(rig.device.Connect());
        EXPECT_EQ(rig.device.ConfigurationStatus(), refusal);
        EXPECT_EQ(rig.device.SendCommand(CMD_GET_RECORD_COUNT), -1);
        // The first pipe bound is the reply pipe; its failure, not a mix of all four, is kept.
        const TransferFailure& failure = rig.device.LastTransferFailure();
        // The record names the transfer that was asked for, a command write, together with the
        // endpoint whose bind stopped it, here one that reads.
        EXPECT_EQ(failure.transfer, LoggerTransfer::CommandWrite);
        EXPECT_TRUE(failure.duringBind);
        EXPECT_EQ(failure.endpoint, 0x86);
        EXPECT_EQ(failure.status, USBIO_ERR_NOT_FOUND);
        // A new search asks again, and a success clears both.
        ASSERT_TRUE(rig.device.Connect());
        EXPECT_EQ(rig.device.ConfigurationStatus(), USBIO_ERR_SUCCESS);
        EXPECT_EQ(rig.device.LastTransferFailure().transfer, LoggerTransfer::None);
        EXPECT_EQ(rig.device.SendCommand(CMD_GET_RECORD_COUNT), 600);
        EXPECT_EQ(rig.device.LastTransferFailure().transfer, LoggerTransfer::None);
    }
}

enum class State { kNotFound, kConnected, kReady, kBindFailed };

std::string StateName(State state) {
    switch (state) {
        case State::kNotFound: return "NotFound";
        case State::kConnected: return "Connected";
        case State::kReady: return "Ready";
        case State::kBindFailed: return "BindFailed";
    }
    return "Unknown";
}

class Closing : public ::testing::TestWithParam<State> {
protected:
    LoggerRig rig;
    SimDeviceId logger = rig.AddLogger();

    // Faults go in before Connect, since that is where the open happens. Connect's result is not
    // checked here because it is false for kNotFound and true for the other states. A failed
    // ASSERT leaves only this helper; the calling test carries on.
    void Reach(CLoggerDevice& device, State state) {
        if (state == State::kNotFound) rig.bus->InjectOpenFailure(logger, FaultTrigger::Always());
        if (state == State::kBindFailed) rig.bus->InjectBindFailure(logger, 0x88, FaultTrigger::Always());
        device.Connect();
        if (state == State::kReady) {
            ASSERT_TRUE(device.BindPipes());
        }
        if (state == State::kBindFailed) {
            ASSERT_FALSE(device.BindPipes());
        }
    }
};

TEST_P(Closing, DestructionClosesEverything) {
    {
        // A separate device in an inner scope, so its destructor has run by the time the bus,
        // still held by the rig, is asked.
        CLoggerDevice device(rig.bus);
        Reach(device, GetParam());
    }
    EXPECT_FALSE(rig.bus->IsOpen(logger));
}

TEST_P(Closing, CloseReturnsToIdle) {
    Reach(rig.device, GetParam());
    // Closing succeeds even for kNotFound, where no handle was ever opened.
    EXPECT_TRUE(rig.device.Close());
    EXPECT_FALSE(rig.device.IsConnected());
    EXPECT_FALSE(rig.device.ArePipesBound());
    EXPECT_FALSE(rig.bus->IsOpen(logger));
    const auto before = rig.bus->Events().size();
    // After Close a command fails without any bus traffic; it does not search or reopen on its
    // own.
    EXPECT_EQ(rig.device.SendCommand(CMD_GET_RECORD_COUNT), -1);
    EXPECT_EQ(rig.bus->Events().size(), before);
}

INSTANTIATE_TEST_SUITE_P(States, Closing,
                         ::testing::Values(State::kNotFound, State::kConnected, State::kReady, State::kBindFailed),
                         [](const auto& info) { return StateName(info.param); });

}  // namespace
}  // namespace kx470::test
