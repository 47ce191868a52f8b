// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the logger: order of the search, what it skips, where it stops, and searching again.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/LoggerRig.h"

namespace kx470::test {
namespace {

using ::testing::ElementsAreArray;

// The kinds a search has to tell apart. Plug() turns each into a simulated device with its faults
// already set, so a case can be written as a plain list of kinds in plug order.
enum class Kind {
    kLogger,               // bcdDevice 0x0100
    kSecondLogger,         // bcdDevice 0x0200, to tell the two apart
    kOtherProduct,         // same vendor, another product
    kForeignVendor,        // another vendor altogether
    kUnopenableOther,      // same vendor, open refused
    kUnopenableLogger,     // the logger, open refused
    kLoggerBadDescriptor,  // the logger, but its descriptor read fails once
};

// Adds one device to the rig's bus and returns its id, which the tests compare with the bus's
// event log. Faults are injected here, before Connect() runs, so the search meets them on its
// first attempt.
SimDeviceId Plug(LoggerRig& rig, Kind kind) {
    switch (kind) {
        case Kind::kLogger: return rig.AddLogger(0x0100);
        case Kind::kSecondLogger: return rig.AddLogger(0x0200);
        case Kind::kOtherProduct: return rig.bus->AddDevice(0x5A6D, 0x5A07);
        case Kind::kForeignVendor: return rig.bus->AddDevice(0x046D, 0x5A06);
        case Kind::kUnopenableOther: {
            const SimDeviceId id = rig.bus->AddDevice(0x5A6D, 0x1234);
            // Refused on every open, so a search that tried this device would leave a failed open
            // in the event log, where the cases expect none.
            rig.bus->InjectOpenFailure(id, FaultTrigger::Always());
            return id;
        }
        case Kind::kUnopenableLogger: {
            const SimDeviceId id = rig.AddLogger();
            rig.bus->InjectOpenFailure(id, FaultTrigger::Always());
            return id;
        }
        case Kind::kLoggerBadDescriptor: {
            const SimDeviceId id = rig.AddLogger();
            // Only the first read fails. The case using this kind expects one read of the device
            // and then the next instance, so a repeated read, which would succeed, would show as a
            // different result.
            rig.bus->InjectDescriptorFailure(id, FaultTrigger::Once(1));
            return id;
        }
    }
    // Reached only by a value outside the enumerators, since each case returns; no device is added
    // then.
    return -1;
}

// One row of the search table: what is plugged in and what Connect() must leave behind. The index
// counts instances of the logger's vendor only, while opened and closed hold SimDeviceIds. The two
// differ once a foreign vendor's device comes first: {foreign, logger, foreign} gives index 0 but
// opens device 1.
struct SearchCase {
    std::string name;
    std::vector<Kind> devices;  // plugged in this order; SimDeviceId = position here
    bool found;
    int index;                        // DeviceIndex() afterwards
    std::vector<SimDeviceId> opened;  // open attempts, in order
    std::vector<SimDeviceId> closed;  // handles closed during the search
    UsbStatus lastStatus;
    bool listedButNotOpened;
    std::uint16_t bcdDevice;         // of the logger found
    bool firstListingFails = false;  // the search's own listing; the opens then list again
};

class SearchOrder : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SearchOrder, FindsTheFirstMatchingInstanceAndClosesTheRest) {
    const SearchCase& c = GetParam();
    LoggerRig rig;
    for (Kind k : c.devices) Plug(rig, k);
    // Set before Connect() and for one listing only: the search then cannot tell products apart
    // beforehand, while the listings made by the opens still work.
    if (c.firstListingFails) rig.bus->InjectListFailure(FaultTrigger::Once(1));

    EXPECT_EQ(rig.device.Connect(), c.found);
    EXPECT_EQ(rig.device.IsConnected(), c.found);
    EXPECT_EQ(rig.device.DeviceIndex(), c.index);
    // Refused opens are logged too, so an unopenable logger gives {0} although no handle came of
    // it. Order and count must both match.
    EXPECT_THAT(rig.DevicesWith(BusOp::kOpen), ElementsAreArray(c.opened));
    EXPECT_THAT(rig.DevicesWith(BusOp::kClose), ElementsAreArray(c.closed));
    // Every instance that did open had its descriptor read.
    std::vector<SimDeviceId> openedFine;
    // Refused opens are left out, as they give no handle to read from. A descriptor read that
    // fails is still logged, so kLoggerBadDescriptor's device belongs in both lists.
    for (const BusEvent& e : rig.bus->EventsOf(BusOp::kOpen))
        if (e.status == USBIO_ERR_SUCCESS) openedFine.push_back(e.device);
    EXPECT_THAT(rig.DevicesWith(BusOp::kReadDescriptor), ElementsAreArray(openedFine));
    EXPECT_EQ(rig.device.LastSearchStatus(), c.lastStatus);
    EXPECT_EQ(rig.device.LoggerListedButNotOpened(), c.listedButNotOpened);
    // Connect() binds no endpoints; that happens with the first command, as the Reconnect tests
    // show.
    EXPECT_FALSE(rig.device.ArePipesBound());
    if (c.found) {
        EXPECT_EQ(rig.device.BcdDevice(), c.bcdDevice);
    }
    // Only the logger found may stay open.
    for (SimDeviceId id = 0; id < rig.bus->DeviceCount(); ++id) {
        // The search stops at the logger it takes, so the last open attempt is the one kept.
        // Testing c.found first matters: back() on an empty list, as in NoDevices, is undefined.
        const bool keptOpen = c.found && id == c.opened.back();
        EXPECT_EQ(rig.bus->IsOpen(id), keptOpen) << "device " << id;
    }
}

// UnreadableDescriptorCountsAsMismatch, traced: device 0 opens, its descriptor read fails, it is
// closed, then device 1 opens and matches. That gives opened {0, 1}, closed {0}, index 1 and
// bcdDevice 0x0200, with a status of success despite the earlier failure. A refused open of a
// listed logger ends the search instead, even with a second logger behind it. The name becomes the
// test's suffix, so it must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchOrder,
    ::testing::Values(
        SearchCase{"NoDevices", {}, false, 0, {}, {}, USBIO_ERR_NO_SUCH_INSTANCE, false, 0},
        SearchCase{"LoggerAlone", {Kind::kLogger}, true, 0, {0}, {}, USBIO_ERR_SUCCESS, false, 0x0100},
        SearchCase{"OtherProductsAreNeverOpened",
                   {Kind::kOtherProduct, Kind::kOtherProduct, Kind::kLogger},
                   true,
                   2,
                   {2},
                   {},
                   USBIO_ERR_SUCCESS,
                   false,
                   0x0100},
        SearchCase{"OnlyOtherProducts",
                   {Kind::kOtherProduct, Kind::kOtherProduct},
                   false,
                   0,
                   {},
                   {},
                   USBIO_ERR_NO_SUCH_INSTANCE,
                   false,
                   0},
        SearchCase{"WithoutAListingEveryInstanceIsOpenedToTell",
                   {Kind::kOtherProduct, Kind::kLogger},
                   true,
                   1,
                   {0, 1},
                   {0},
                   USBIO_ERR_SUCCESS,
                   false,
                   0x0100,
                   true},
        SearchCase{"ForeignVendorsAreNeverOpened",
                   {Kind::kForeignVendor, Kind::kLogger, Kind::kForeignVendor},
                   true,
                   0,
                   {1},
                   {},
                   USBIO_ERR_SUCCESS,
                   false,
                   0x0100},
        SearchCase{"TwoLoggersFirstOneTaken",
                   {Kind::kSecondLogger, Kind::kLogger},
                   true,
                   0,
                   {0},
                   {},
                   USBIO_ERR_SUCCESS,
                   false,
                   0x0200},
        SearchCase{"UnopenableOtherProductHidesNoLogger",
                   {Kind::kOtherProduct, Kind::kUnopenableOther, Kind::kLogger},
                   true,
                   2,
                   {2},
                   {},
                   USBIO_ERR_SUCCESS,
                   false,
                   0x0100},
        SearchCase{"UnopenableLoggerEndsTheSearch",
                   {Kind::kUnopenableLogger, Kind::kSecondLogger},
                   false,
                   0,
                   {0},
                   {},
                   USBIO_ERR_ACCESS_DENIED,
                   true,
                   0},
        SearchCase{"UnopenableLogger", {Kind::kUnopenableLogger}, false, 0, {0}, {}, USBIO_ERR_ACCESS_DENIED, true, 0},
        SearchCase{"UnopenableOtherProductOnly",
                   {Kind::kUnopenableOther},
                   false,
                   0,
                   {},
                   {},
                   USBIO_ERR_NO_SUCH_INSTANCE,
                   false,
                   0},
        SearchCase{"UnreadableDescriptorCountsAsMismatch",
                   {Kind::kLoggerBadDescriptor, Kind::kSecondLogger},
                   true,
                   1,
                   {0, 1},
                   {0},
                   USBIO_ERR_SUCCESS,
                   false,
                   0x0200}),
    [](const auto& info) { return info.param.name; });

// One position of the logger on a crowded bus, and whether the search gets that far.
struct LimitCase {
    int loggerPosition;  // among 130 instances of the vendor
    bool found;
};

class InstanceLimit : public ::testing::TestWithParam<LimitCase> {};

// The other products are passed over unopened; whether the logger after them is reached
// depends on its instance number alone.
TEST_P(InstanceLimit, Instance126IsTheLastOneTried) {
    LoggerRig rig;
    for (int i = 0; i < 130; ++i) {
        // Every device here has the logger's vendor, so SimDeviceId, instance number and loop
        // counter are the same number, and loggerPosition can stand for all three below.
        if (i == GetParam().loggerPosition)
            rig.AddLogger();
        else
            rig.bus->AddDevice(0x5A6D, 0x0001);
    }
    EXPECT_EQ(rig.device.Connect(), GetParam().found);
    // The braces make a list holding the position as its one element, not a vector of that length.
    const std::vector<SimDeviceId> logger = {GetParam().loggerPosition};
    EXPECT_THAT(rig.DevicesWith(BusOp::kOpen),
                ElementsAreArray(GetParam().found ? logger : std::vector<SimDeviceId>{}));
    // A search that finds nothing leaves the index at 0, so the index alone does not tell a
    // failure from a logger at instance 0.
    EXPECT_EQ(rig.device.DeviceIndex(), GetParam().found ? GetParam().loggerPosition : 0);
}

// 126 and 127 sit on either side of the limit: 127 instances, 0 to 126, are tried. Positions 0 and
// 129 are the two ends of the bus.
INSTANTIATE_TEST_SUITE_P(Positions, InstanceLimit,
                         ::testing::Values(LimitCase{0, true}, LimitCase{125, true}, LimitCase{126, true},
                                           LimitCase{127, false}, LimitCase{129, false}),
                         [](const auto& info) { return "LoggerAt" + std::to_string(info.param.loggerPosition); });

// A search for a port path looks at the device plugged into that port and at no other, so an
// instance that cannot be opened hides nothing, and only a device listed as the logger is opened.
TEST(PortSearch, LooksAtTheDeviceInThatPortAlone) {
    // Where found is false, bcdDevice and address are placeholders that the loop never compares.
    // The last two flags separate the ways to fail: no logger listed at the port, or one listed
    // there whose open was refused.
    const struct {
        std::string port;
        bool found;
        std::uint16_t bcdDevice;
        int address;
        std::vector<SimDeviceId> opened;
        UsbStatus lastStatus;
        bool noLoggerAtPort;
        bool listedButNotOpened;
    } cases[] = {
        {"1-4.1", true, 0x0100, 4, {2}, USBIO_ERR_SUCCESS, false, false},
        {"2-1", true, 0x0200, 6, {4}, USBIO_ERR_SUCCESS, false, false},
        {"1-2", false, 0, 0, {1}, USBIO_ERR_ACCESS_DENIED, false, true},
        {"1-4.2", false, 0, 0, {}, USBIO_ERR_NO_SUCH_INSTANCE, true, false},  // another product
        {"1-5", false, 0, 0, {}, USBIO_ERR_NO_SUCH_INSTANCE, true, false},    // another vendor
        {"1-4", false, 0, 0, {}, USBIO_ERR_NO_SUCH_INSTANCE, true, false},    // nothing there
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        LoggerRig rig;
        // The order fixes the ids that the opened column refers to: 1-1 is device 0, 1-2 is 1,
        // 1-4.1 is 2, 1-4.2 is 3, 2-1 is 4 and 1-5 is 5. The expected addresses follow the same
        // order, two above the id, so port 2-1 has address 6.
        const std::vector<std::pair<Kind, const char*>> devices = {
            {Kind::kUnopenableOther, "1-1"}, {Kind::kUnopenableLogger, "1-2"}, {Kind::kLogger, "1-4.1"},
            {Kind::kOtherProduct, "1-4.2"},  {Kind::kSecondLogger, "2-1"},     {Kind::kForeignVendor, "1-5"}};
        for (const auto& [kind, port] : devices) rig.bus->SetPortPath(Plug(rig, kind), port);

        // The path has to be set before Connect(), which searches by it.
        rig.device.SetPortPath(c.port);
        EXPECT_EQ(rig.device.Connect(), c.found);
        EXPECT_THAT(rig.DevicesWith(BusOp::kOpen), ElementsAreArray(c.opened));
        EXPECT_EQ(rig.device.LastSearchStatus(), c.lastStatus);
        EXPECT_EQ(rig.device.NoLoggerAtPort(), c.noLoggerAtPort);
        EXPECT_EQ(rig.device.LoggerListedButNotOpened(), c.listedButNotOpened);
        if (!c.found) continue;
        EXPECT_EQ(rig.device.BcdDevice(), c.bcdDevice);
        EXPECT_EQ(rig.device.Location().portPath, c.port);
        // The digit before the dash is the bus number, so "2-1" gives 2. This reads one character
        // and holds only for buses 1 to 9.
        EXPECT_EQ(rig.device.Location().bus, c.port[0] - '0');
        EXPECT_EQ(rig.device.Location().address, c.address);
        // 600 is the record count of a logger that Plug() adds without naming one.
        EXPECT_EQ(rig.device.SendCommand(CMD_GET_RECORD_COUNT), 600) << "the pipes bind to the device found";
    }
}

// A bus with the logger at instance 0 and another product at instance 1. Members are initialised
// in the order declared, so rig must stay first and logger ahead of other.
class Reconnect : public ::testing::Test {
protected:
    LoggerRig rig;
    SimDeviceId logger = rig.AddLogger(0x0100, 1000);
    SimDeviceId other = rig.bus->AddDevice(0x5A6D, 0x5A07);
};

TEST_F(Reconnect, SecondConnectClosesTheFirstAndBindsAgain) {
    ASSERT_TRUE(rig.device.Connect());
    ASSERT_EQ(rig.device.SendCommand(CMD_GET_RECORD_COUNT), 1000);
    // Kept as a number to compare with later, so the test does not depend on how many endpoints
    // one binding takes.
    const auto bindsAfterFirst = rig.ValuesOf(BusOp::kBindEndpoint).size();

    ASSERT_TRUE(rig.device.Connect());
    EXPECT_THAT(rig.DevicesWith(BusOp::kClose), ElementsAreArray({logger}));
    EXPECT_FALSE(rig.device.ArePipesBound());
    EXPECT_EQ(rig.device.SendCommand(CMD_GET_RECORD_COUNT), 1000);
    // The second search yields a new handle, and bindings made on the old one do not carry over.
    // The whole set is bound once more, which doubles the count.
    EXPECT_EQ(rig.ValuesOf(BusOp::kBindEndpoint).size(), 2 * bindsAfterFirst);
}

TEST_F(Reconnect, AfterUnplugAndReplugTheLoggerIsFoundAtItsNewPosition) {
    ASSERT_TRUE(rig.device.Connect());
    ASSERT_EQ(rig.device.DeviceIndex(), 0);
    ASSERT_EQ(rig.device.SendCommand(CMD_GET_RECORD_COUNT), 1000);

    rig.bus->Unplug(logger);
    EXPECT_EQ(rig.device.SendCommand(CMD_GET_RECORD_COUNT), -1);
    EXPECT_TRUE(rig.device.IsConnected());  // a failure never closes the connection
    // Only the other product is left on the bus, so the search finds nothing.
    EXPECT_FALSE(rig.device.Connect());
    EXPECT_FALSE(rig.bus->IsOpen(logger));  // the dead handle was closed all the same

    rig.bus->Replug(logger);
    ASSERT_TRUE(rig.device.Connect());
    EXPECT_EQ(rig.device.DeviceIndex(), 1);  // now after the other device
    EXPECT_EQ(rig.device.SendCommand(CMD_GET_RECORD_COUNT), 1000);
}

TEST_F(Reconnect, UnplugDuringTransfersFailsEveryLaterOperationAsNoDevice) {
    ASSERT_TRUE(rig.device.Connect());
    // The count runs over transfers in both directions: the first command's packet, its reply,
    // then the second command's packet. That is why the first command still succeeds and outs[1]
    // is the first to fail.
    rig.bus->InjectUnplug(logger, FaultTrigger::Once(3));  // the second command's packet
    EXPECT_EQ(rig.device.SendCommand(CMD_0100), VirtualLogger::kCmd0100Reply);
    EXPECT_EQ(rig.device.SendCommand(CMD_GET_RECORD_COUNT), -1);
    std::vector<std::uint8_t> block(kBlockBytes, 0x5C);
    EXPECT_EQ(rig.device.ReadBlock(BlockOf(block)), -1);

    const auto outs = rig.bus->EventsOf(BusOp::kBulkOut);
    // The block read still sends its packet after the unplug, which makes the third entry; the
    // device object does not stop trying by itself.
    ASSERT_EQ(outs.size(), 3u);
    EXPECT_EQ(outs[1].status, USBIO_ERR_NO_DEVICE);
    EXPECT_EQ(outs[2].status, USBIO_ERR_NO_DEVICE);
    EXPECT_FALSE(rig.bus->IsPlugged(logger));
}

}  // namespace
}  // namespace kx470::test
