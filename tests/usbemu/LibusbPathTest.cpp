// SPDX-License-Identifier: GPL-3.0-or-later
// CLoggerDevice on our libusb backend and the unmodified libusb, against loggers emulated at
// the kernel's usbdevfs interface. What the device received is checked on the device side
// (the logger model and the usbdevfs requests it saw), what the host got on the host side.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "download/DownloadProcedure.h"
#include "logger/AttachedLoggers.h"
#include "logger/LoggerDevice.h"
#include "sim/VirtualLogger.h"
#include "tests/support/Packets.h"
#include "tests/usbemu/UsbEmulation.h"
#include "usb/LibusbBackend.h"

namespace kx470::usbemu {
namespace {

using test::CommandPacket;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kVendor = 0x5A6D;
constexpr std::uint16_t kLoggerProduct = 0x5A06;

std::vector<std::uint8_t> EndpointsOf(const std::vector<TrafficEntry>& traffic, TrafficEntry::Direction direction,
                                      std::size_t size) {
    std::vector<std::uint8_t> out;
    for (const TrafficEntry& e : traffic)
        if (e.direction == direction && e.bytes.size() == size) out.push_back(e.endpoint);
    return out;
}

// The interfaces the device saw claimed. libusb claims with DISCONNECT_CLAIM when it may detach
// a kernel driver, with CLAIMINTERFACE otherwise.
std::vector<unsigned> Claims(const EmulatedDevice& device) {
    std::vector<unsigned> out;
    for (const IoctlEvent& e : device.Ioctls())
        if ((e.name == "CLAIMINTERFACE" || e.name == "DISCONNECT_CLAIM") && e.result == 0) out.push_back(e.value);
    return out;
}

// How the emulation logs a URB that ended with this status.
std::string UrbLine(std::uint8_t endpoint, int length, const char* status) {
    char line[64];
    std::snprintf(line, sizeof line, "URB ep %02x %s %d -> %s", endpoint, (endpoint & 0x80) != 0 ? "IN " : "OUT",
                  length, status);
    return line;
}

// A bus with a testbed, and a CLoggerDevice on the libusb backend that starts libusb only
// once the testbed exists. Pauses are recorded, not slept. A failing test prints what the
// emulated devices saw.
class LibusbPathTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (HasFailure()) std::cerr << "---- what the emulated devices saw ----\n" << bus->Log() << "----\n";
    }

    EmulatedDevice& AddLogger(std::uint16_t bcdDevice, int records = 1000, bool configuredAtPlug = true) {
        return bus->AddLogger(VirtualLogger::GenerateRecords(records), bcdDevice, configuredAtPlug);
    }

    void ExpectRecordsEqualModel(const DownloadResult& result, EmulatedDevice& logger) {
        ASSERT_EQ(result.outcome, DownloadOutcome::Success);
        const auto model = logger.WithLogger([](VirtualLogger& l) { return l.Records(); });
        ASSERT_EQ(result.count, static_cast<int>(model.size()));
        ASSERT_EQ(result.records.size(), model.size());
        for (std::size_t i = 0; i < model.size(); ++i)
            ASSERT_EQ(result.records[i].bytes, model[i].bytes) << "record " << i;
    }

    std::unique_ptr<EmulatedBus> bus = std::make_unique<EmulatedBus>();
    std::vector<std::chrono::milliseconds> pauses;
    std::unique_ptr<CLoggerDevice> device = MakeDevice();

private:
    std::unique_ptr<CLoggerDevice> MakeDevice() {
        auto d = std::make_unique<CLoggerDevice>(MakeLibusbBackend());
        d->SetSleeper([this](std::chrono::milliseconds p) { pauses.push_back(p); });
        return d;
    }
};

// ---------------------------------------------------------------------------------------------
// Finding the logger

TEST_F(LibusbPathTest, FindsTheLoggerAmongOtherDevicesOfItsVendor) {
    const auto setupStart = Clock::now();
    EmulatedDevice& foreign = bus->AddOtherDevice(0x1D6B, 0x0002);
    EmulatedDevice& before = bus->AddOtherDevice(kVendor, 0x5A07);
    EmulatedDevice& logger = AddLogger(0x0100, 10);
    EmulatedDevice& after = bus->AddOtherDevice(kVendor, 0x5A08);

    ASSERT_TRUE(device->Connect());
    const double setupMs = std::chrono::duration<double, std::milli>(Clock::now() - setupStart).count();
    std::cout << "set-up (testbed devices, libusb start, search, open, configure): " << setupMs << " ms\n";

    // The other product of the vendor comes first in bus order: its descriptor as listed says
    // so, and it is never opened (libusb opens a device with GET_CAPABILITIES). The logger is
    // instance 1.
    EXPECT_EQ(device->DeviceIndex(), 1);
    EXPECT_EQ(device->BcdDevice(), 0x0100);
    EXPECT_TRUE(before.Ioctls().empty());
    EXPECT_GE(logger.CountOf("GET_CAPABILITIES"), 1);
    // Devices of other vendors are never opened, and the search stops at the logger.
    EXPECT_TRUE(foreign.Ioctls().empty());
    EXPECT_TRUE(after.Ioctls().empty());
    EXPECT_EQ(Claims(logger), std::vector<unsigned>{0});

    EXPECT_EQ(device->SendCommand(CMD_GET_RECORD_COUNT), 10);
}

// Where a logger is plugged in comes from its place in sysfs: the port path names the hub port
// too. Listing opens nothing; a search for a port opens only the logger there.
TEST_F(LibusbPathTest, LoggersAreListedByPortPathAndFoundByIt) {
    EmulatedDevice& direct = AddLogger(0x0100, 10);
    EmulatedDevice& hub = bus->AddOtherDevice(0x05E3, 0x0608, "1-4");
    EmulatedDevice& behindHub = bus->AddLogger(VirtualLogger::GenerateRecords(20), 0x0200, true, "1-4.2");

    std::vector<AttachedLogger> loggers;
    ASSERT_EQ(ListAttachedLoggers(MakeLibusbBackend(), loggers), USBIO_ERR_SUCCESS);
    ASSERT_EQ(loggers.size(), 2u);
    const struct {
        EmulatedDevice& device;
        const char* port;
        std::uint16_t bcdDevice;
    } expected[] = {{direct, "1-1", 0x0100}, {behindHub, "1-4.2", 0x0200}};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(loggers[i].location.portPath, expected[i].port);
        EXPECT_EQ(expected[i].device.PortPath(), expected[i].port);
        EXPECT_EQ(loggers[i].location.bus, 1);
        EXPECT_EQ(loggers[i].location.address, expected[i].device.DeviceNumber());
        EXPECT_EQ(loggers[i].bcdDevice, expected[i].bcdDevice);
    }
    for (EmulatedDevice* d : {&direct, &hub, &behindHub}) EXPECT_TRUE(d->Ioctls().empty()) << d->PortPath();

    device->SetPortPath("1-4.2");
    ASSERT_TRUE(device->Connect());
    EXPECT_EQ(device->Location().portPath, "1-4.2");
    EXPECT_EQ(device->SendCommand(CMD_GET_RECORD_COUNT), 20);
    EXPECT_TRUE(direct.Ioctls().empty()) << "the logger in the other port is never opened";
}

// The descriptor libusb parsed goes back into wire form in two places, the device list and the
// open device; both must give the device's own 18 bytes, not only the ids the search reads.
TEST_F(LibusbPathTest, DeviceDescriptorReadsWholeFromTheListAndFromTheOpenDevice) {
    EmulatedDevice& logger = AddLogger(0x0200, 10);
    const UsbDeviceDescriptor sent = logger.WithLogger([](VirtualLogger& l) { return l.DeviceDescriptor(); });

    CUsbIo io(MakeLibusbBackend());
    UsbDeviceListHandle list = io.CreateDeviceList(UsbDeviceClass{kVendor});
    ASSERT_TRUE(list);
    UsbDeviceDescriptor listed{};
    ASSERT_EQ(list->PeekDeviceDescriptor(0, listed), USBIO_ERR_SUCCESS);
    EXPECT_EQ(listed, sent);
    ASSERT_EQ(io.Open(0, list, UsbDeviceClass{kVendor}), USBIO_ERR_SUCCESS);
    UsbDeviceDescriptor opened{};
    ASSERT_EQ(io.GetDeviceDescriptor(opened), USBIO_ERR_SUCCESS);
    EXPECT_EQ(opened, sent);
    io.Close();
    CUsbIo::DestroyDeviceList(list);
}

TEST_F(LibusbPathTest, ConnectFailsWhenOnlyOtherProductsArePresent) {
    EmulatedDevice& other = bus->AddOtherDevice(kVendor, 0x5A07);
    EXPECT_FALSE(device->Connect());
    EXPECT_FALSE(device->IsConnected());
    EXPECT_TRUE(Claims(other).empty());
}

// ---------------------------------------------------------------------------------------------
// Configuration, pipes, commands and downloads in each release of the logger

struct Layout {
    const char* name;
    std::uint16_t bcdDevice;
    bool configuredAtPlug;  // false: the device arrives unconfigured and the host must set it
    std::uint8_t alternateSetting;
    std::vector<unsigned> clearedHalts;  // in this order, once per binding
    std::uint8_t commandOut;
    std::uint8_t replyIn;
    std::uint8_t dataIn;
};

const Layout kLayouts[] = {
    {"TwoPipe0200", 0x0200, true, 0, {}, 0x06, 0x85, 0x85},
    {"FourPipe0000AltSetting1", 0x0000, true, 1, {0x86, 0x02, 0x88, 0x04}, 0x02, 0x86, 0x88},
    {"FourPipe0100", 0x0100, true, 0, {0x86, 0x02, 0x88, 0x04}, 0x02, 0x86, 0x88},
    {"FourPipe0100Unconfigured", 0x0100, false, 0, {0x86, 0x02, 0x88, 0x04}, 0x02, 0x86, 0x88},
};

class LayoutTest : public LibusbPathTest, public ::testing::WithParamInterface<Layout> {};

TEST_P(LayoutTest, DeviceReceivesConfigurationInterfaceAndClearHalts) {
    const Layout& p = GetParam();
    EmulatedDevice& logger = AddLogger(p.bcdDevice, 10, p.configuredAtPlug);
    ASSERT_TRUE(device->Connect());
    EXPECT_EQ(device->BcdDevice(), p.bcdDevice);

    // The kernel configures a single-configuration device by itself; the backend sets the
    // configuration only when the device has none.
    EXPECT_EQ(logger.ValuesOf("SETCONFIGURATION"),
              p.configuredAtPlug ? std::vector<unsigned>{} : std::vector<unsigned>{1});
    EXPECT_EQ(Claims(logger), std::vector<unsigned>{0});
    const auto ioctls = logger.Ioctls();
    const auto setInterface =
        std::find_if(ioctls.begin(), ioctls.end(), [](const IoctlEvent& e) { return e.name == "SETINTERFACE"; });
    ASSERT_NE(setInterface, ioctls.end());
    EXPECT_EQ(setInterface->value, 0u);
    EXPECT_EQ(setInterface->extra, p.alternateSetting);
    EXPECT_EQ(setInterface->result, 0);
    logger.WithLogger([&](VirtualLogger& l) {
        EXPECT_EQ(l.Configuration(), 1);
        EXPECT_EQ(l.AlternateSetting(), p.alternateSetting);
    });

    ASSERT_TRUE(device->BindPipes());
    EXPECT_EQ(logger.ValuesOf("CLEAR_HALT"), p.clearedHalts);
    const auto cleared = logger.WithLogger([](VirtualLogger& l) { return l.ClearedHalts(); });
    EXPECT_EQ(std::vector<unsigned>(cleared.begin(), cleared.end()), p.clearedHalts);
}

TEST_P(LayoutTest, CommandDownloadAndResetTravelOnTheLayoutsEndpoints) {
    const Layout& p = GetParam();
    EmulatedDevice& logger = AddLogger(p.bcdDevice, 1000, p.configuredAtPlug);
    ASSERT_TRUE(device->Connect());

    // A command and its reply.
    EXPECT_EQ(device->SendCommand(CMD_0100), VirtualLogger::kCmd0100Reply);
    logger.WithLogger([&](VirtualLogger& l) {
        ASSERT_EQ(l.CommandPackets().size(), 1u);
        EXPECT_EQ(l.CommandPackets()[0], CommandPacket(0x0100));
        EXPECT_EQ(EndpointsOf(l.Traffic(), TrafficEntry::Direction::kOut, 68), std::vector<std::uint8_t>{p.commandOut});
        EXPECT_EQ(EndpointsOf(l.Traffic(), TrafficEntry::Direction::kIn, 68), std::vector<std::uint8_t>{p.replyIn});
        l.ClearTraffic();
    });
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(pauses[0], 30ms);

    // 1,000 records: four blocks, the last one partly past the end of the storage.
    const auto downloadStart = Clock::now();
    const DownloadResult result = DownloadRecords(*device);
    const double downloadMs = std::chrono::duration<double, std::milli>(Clock::now() - downloadStart).count();
    std::cout << p.name << ": download of 1000 records in " << downloadMs << " ms (pauses not slept)\n";
    ExpectRecordsEqualModel(result, logger);
    logger.WithLogger([&](VirtualLogger& l) {
        EXPECT_EQ(EndpointsOf(l.Traffic(), TrafficEntry::Direction::kIn, 16384),
                  std::vector<std::uint8_t>(4, p.dataIn));
    });

    // The reset command goes over the same connection and clears the storage.
    EXPECT_TRUE(ResetStorage(*device));
    logger.WithLogger([&](VirtualLogger& l) {
        EXPECT_TRUE(l.Records().empty());
        EXPECT_EQ(l.CommandPackets().back(), CommandPacket(0x990F));
    });
    EXPECT_EQ(device->SendCommand(CMD_GET_RECORD_COUNT), 0);
}

INSTANTIATE_TEST_SUITE_P(Releases, LayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Faults

TEST_F(LibusbPathTest, ReplyThatNeverComesTimesOutAfterThreeSecondsThenMinusOne) {
    EmulatedDevice& logger = AddLogger(0x0100, 10);
    ASSERT_TRUE(device->Connect());
    ASSERT_TRUE(device->BindPipes());
    logger.WithLogger([](VirtualLogger& l) { l.InjectNoReply(FaultTrigger::Once(1)); });
    logger.ClearIoctls();

    // This sleeper notes when the pause comes, to show that it follows the time-out.
    Clock::time_point pausedAt{};
    device->SetSleeper([&](std::chrono::milliseconds p) {
        pausedAt = Clock::now();
        pauses.push_back(p);
    });
    const auto start = Clock::now();
    EXPECT_EQ(device->SendCommand(CMD_GET_RECORD_COUNT), -1);
    const auto waited = std::chrono::duration<double, std::milli>(pausedAt - start).count();
    std::cout << "reply time-out: " << waited << " ms, " << logger.NothingToReapCount() << " empty reaps\n";
    EXPECT_GE(waited, 2990.0);
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(pauses[0], 30ms);

    // libusb cancelled the read on the reply endpoint when the time ran out.
    EXPECT_EQ(logger.ValuesOf("DISCARDURB").size(), 1u);
    const auto ioctls = logger.Ioctls();
    const auto discard =
        std::find_if(ioctls.begin(), ioctls.end(), [](const IoctlEvent& e) { return e.name == "DISCARDURB"; });
    ASSERT_NE(discard, ioctls.end());
    EXPECT_EQ(discard->extra, 0x86u);
    // The readiness pipe keeps libusb from spinning on the node while it waits: without it a
    // three-second wait costs thousands of reaps.
    EXPECT_LT(logger.NothingToReapCount(), 50);

    // Nothing is left over: the next command gets its own reply.
    EXPECT_EQ(device->SendCommand(CMD_GET_RECORD_COUNT), 10);
}

struct StallCase {
    const char* name;
    std::uint16_t bcdDevice;
    int transfer;  // the bulk transfer (both directions, from the arming on) that stalls
    std::uint8_t endpoint;
};

const StallCase kStalls[] = {
    {"CommandWriteFourPipe", 0x0100, 1, 0x02},
    {"ReplyReadFourPipe", 0x0100, 2, 0x86},
    {"CommandWriteTwoPipe", 0x0200, 1, 0x06},
    {"ReplyReadTwoPipe", 0x0200, 2, 0x85},
};

class StallTest : public LibusbPathTest, public ::testing::WithParamInterface<StallCase> {};

TEST_P(StallTest, StalledEndpointFailsCommandsUntilTheNextConnectionResetsIt) {
    const StallCase& c = GetParam();
    EmulatedDevice& logger = AddLogger(c.bcdDevice, 10);
    ASSERT_TRUE(device->Connect());
    ASSERT_TRUE(device->BindPipes());
    logger.WithLogger([&](VirtualLogger& l) { l.InjectStall(FaultTrigger::Once(c.transfer)); });

    EXPECT_EQ(device->SendCommand(CMD_GET_RECORD_COUNT), -1);
    EXPECT_TRUE(logger.WithLogger([&](VirtualLogger& l) { return l.IsHalted(c.endpoint); }));
    EXPECT_NE(bus->Log().find(UrbLine(c.endpoint, 68, "-EPIPE")), std::string::npos);
    // A halted endpoint stays halted until the host clears it.
    EXPECT_EQ(device->SendCommand(CMD_GET_RECORD_COUNT), -1);

    // A new connection resets the endpoints (clear-halt in the four-pipe layout, the
    // interface's alternate setting in both) and the logger answers again.
    ASSERT_TRUE(device->Connect());
    EXPECT_EQ(device->SendCommand(CMD_GET_RECORD_COUNT), 10);
}

INSTANTIATE_TEST_SUITE_P(Endpoints, StallTest, ::testing::ValuesIn(kStalls),
                         [](const ::testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

struct BusErrorCase {
    const char* name;
    std::uint8_t endpoint;
    bool duringBlockRead;
};

const BusErrorCase kBusErrors[] = {
    {"OnCommandWrite", 0x02, false},
    {"OnReplyRead", 0x86, false},
    {"OnDataRead", 0x88, true},
};

class BusErrorTest : public LibusbPathTest, public ::testing::WithParamInterface<BusErrorCase> {};

TEST_P(BusErrorTest, FailsOnlyTheTransferItHits) {
    const BusErrorCase& c = GetParam();
    EmulatedDevice& logger = AddLogger(0x0100, 300);
    ASSERT_TRUE(device->Connect());
    ASSERT_TRUE(device->BindPipes());
    logger.InjectBusError(c.endpoint, FaultTrigger::Once(1));

    if (c.duringBlockRead) {
        std::array<LogRecord, 256> block;
        std::memset(block.data(), 0xAB, block.size() * sizeof(LogRecord));
        EXPECT_EQ(device->ReadBlock(std::as_writable_bytes(std::span(block))), -1);
        EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](const LogRecord& r) {
            return std::all_of(r.bytes.begin(), r.bytes.end(), [](std::uint8_t b) { return b == 0xAB; });
        })) << "a failed block read leaves the destination as it was";
        EXPECT_EQ(device->ReadBlock(std::as_writable_bytes(std::span(block))), 256);
        const auto model = logger.WithLogger([](VirtualLogger& l) { return l.Records(); });
        EXPECT_EQ(block[255].bytes, model[255].bytes);
    } else {
        EXPECT_EQ(device->SendCommand(CMD_GET_RECORD_COUNT), -1);
        // Nothing is halted and nothing is left over.
        EXPECT_EQ(device->SendCommand(CMD_GET_RECORD_COUNT), 300);
    }
    EXPECT_NE(bus->Log().find("-EPROTO"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Transfers, BusErrorTest, ::testing::ValuesIn(kBusErrors),
                         [](const ::testing::TestParamInfo<BusErrorCase>& info) {
                             return std::string(info.param.name);
                         });

struct UnplugCase {
    const char* name;
    std::uint16_t bcdDevice;
    std::uint8_t endpoint;
    int urb;  // the URB on that endpoint during which the cable comes out
};

const UnplugCase kUnplugs[] = {
    {"FourPipeThirdBlock", 0x0100, 0x88, 3},
    // 0x85 carries replies and data: two replies, then block 1 (reply, data), four address
    // replies, then block 2's reply and its data, the tenth URB.
    {"TwoPipeSecondBlock", 0x0200, 0x85, 10},
};

class UnplugTest : public LibusbPathTest, public ::testing::WithParamInterface<UnplugCase> {};

TEST_P(UnplugTest, UnplugDuringDownloadThenReconnectAfterReplug) {
    const UnplugCase& c = GetParam();
    EmulatedDevice& logger = AddLogger(c.bcdDevice, 1000);
    logger.InjectUnplug(c.endpoint, FaultTrigger::Once(c.urb));

    const DownloadResult broken = DownloadRecords(*device);
    EXPECT_EQ(broken.outcome, DownloadOutcome::BlockFailed);
    EXPECT_TRUE(broken.records.empty());
    EXPECT_FALSE(logger.IsPlugged());
    EXPECT_NE(bus->Log().find("-ESHUTDOWN (unplugged)"), std::string::npos);
    // The connection is still held, but nothing gets through any more.
    EXPECT_EQ(device->SendCommand(CMD_GET_RECORD_COUNT), -1);

    // Gone from the bus: no logger to find.
    bus->Unplug(logger);
    EXPECT_FALSE(device->Connect());

    const int oldAddress = logger.DeviceNumber();
    bus->Replug(logger);
    EXPECT_NE(logger.DeviceNumber(), oldAddress);
    const DownloadResult again = DownloadRecords(*device);
    ExpectRecordsEqualModel(again, logger);
}

INSTANTIATE_TEST_SUITE_P(Layouts, UnplugTest, ::testing::ValuesIn(kUnplugs),
                         [](const ::testing::TestParamInfo<UnplugCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Connecting twice

TEST_F(LibusbPathTest, SecondConnectClosesTheFirstConnectionAndOpensAFreshOne) {
    EmulatedDevice& logger = AddLogger(0x0100, 300);
    ASSERT_TRUE(device->Connect());
    EXPECT_EQ(device->SendCommand(CMD_GET_RECORD_COUNT), 300);
    ASSERT_EQ(logger.CountOf("GET_CAPABILITIES"), 1);

    ASSERT_TRUE(device->Connect());
    // The first handle released its interface before the second claimed it: otherwise the
    // claim would be refused as busy.
    const auto ioctls = logger.Ioctls();
    std::vector<std::string> claims;
    for (const IoctlEvent& e : ioctls)
        if (e.name == "CLAIMINTERFACE" || e.name == "DISCONNECT_CLAIM" || e.name == "RELEASEINTERFACE")
            claims.push_back((e.name == "RELEASEINTERFACE" ? "release " : "claim ") + std::to_string(e.value) +
                             (e.result == 0 ? "" : " failed"));
    EXPECT_EQ(claims, (std::vector<std::string>{"claim 0", "release 0", "claim 0"}));
    EXPECT_EQ(logger.CountOf("GET_CAPABILITIES"), 2) << "a fresh open";

    EXPECT_EQ(device->SendCommand(CMD_GET_RECORD_COUNT), 300);
    // Each binding cleared the halts of all four endpoints.
    EXPECT_EQ(logger.ValuesOf("CLEAR_HALT"), (std::vector<unsigned>{0x86, 0x02, 0x88, 0x04, 0x86, 0x02, 0x88, 0x04}));
    // And a download, which connects once more, still gets every record.
    ExpectRecordsEqualModel(DownloadRecords(*device), logger);
}

}  // namespace
}  // namespace kx470::usbemu
