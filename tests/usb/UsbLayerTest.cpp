// SPDX-License-Identifier: GPL-3.0-or-later
// The USB layer's own rules, on the simulated bus: opening by number, sharing one handle
// between the device object and its pipes, and the statuses it reports.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include <libusb.h>

#include "sim/SimBus.h"
#include "tests/support/Packets.h"
#include "usb/LibusbStatus.h"
#include "usb/UsbIo.h"
#include "usb/UsbIoPipe.h"

namespace kx470 {
namespace {

using test::CountPacket;

// Runs device and pipe objects against a bus kept in memory and compares the statuses they return
// with what the bus itself recorded. Each UsbLayer test starts from a new bus with one logger
// plugged in, then opens it, sets a configuration and binds pipes, in that order, because
// endpoints can be bound only on a configured device. The cases after the fixture's tests need no
// bus: they check how libusb results become statuses and that each listed status has a text of its
// own.
constexpr UsbDeviceClass kLoggerKind{0x5A6D};

class UsbLayer : public ::testing::Test {
protected:
    // Must stay declared before logger, whose initialiser already uses it.
    std::shared_ptr<SimBus> bus = SimBus::Create();
    SimDeviceId logger = bus->AddLogger(std::make_shared<VirtualLogger>(VirtualLogger::GenerateRecords(4)));

    // Configures the logger through a device object so that pipes can bind.
    void Configure(CUsbIo& io) {
        UsbSetConfiguration request{};
        request.numberOfInterfaces = 1;
        request.interfaceList[0] = {0, 0, 64000};
        // A failed ASSERT leaves only this helper; the calling test carries on and fails again at
        // its first Bind.
        ASSERT_EQ(io.SetConfiguration(request), USBIO_ERR_SUCCESS);
    }
};

TEST_F(UsbLayer, OpenReportsEndOfListAlreadyOpenAndLeavesAFailedObjectClosed) {
    CUsbIo io(bus);
    auto list = io.CreateDeviceList(kLoggerKind);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Size(), 1);
    // The list holds one device, so 0 is its only valid number and 1 is the first past the end.
    // The failed call must leave the object usable for the next Open.
    EXPECT_EQ(io.Open(1, list, kLoggerKind), USBIO_ERR_NO_SUCH_INSTANCE);
    EXPECT_FALSE(io.IsOpen());
    EXPECT_EQ(io.Open(0, list, kLoggerKind), USBIO_ERR_SUCCESS);
    EXPECT_EQ(io.Open(0, list, kLoggerKind), USBIO_ERR_ALREADY_OPEN);
    EXPECT_TRUE(io.IsOpen());
    io.Close();
    UsbDeviceDescriptor descriptor{};
    EXPECT_EQ(io.GetDeviceDescriptor(descriptor), USBIO_ERR_NOT_OPEN);
}

TEST_F(UsbLayer, WithoutAListInstancesAreOpenedByNumber) {
    CUsbIo io(bus);
    ASSERT_EQ(io.Open(0, nullptr, kLoggerKind), USBIO_ERR_SUCCESS);
    UsbDeviceDescriptor descriptor{};
    ASSERT_EQ(io.GetDeviceDescriptor(descriptor), USBIO_ERR_SUCCESS);
    EXPECT_EQ(DescriptorProductId(descriptor), 0x5A06);
}

TEST_F(UsbLayer, PipesOpenTheInstanceThemselvesAndShareOneHandle) {
    CUsbIo io(bus);
    auto list = io.CreateDeviceList(kLoggerKind);
    ASSERT_EQ(io.Open(0, list, kLoggerKind), USBIO_ERR_SUCCESS);
    Configure(io);
    {
        // The pipes live in an inner block so that their destructors have run before the closing
        // checks below.
        CUsbIoPipe out(bus);
        CUsbIoPipe in(bus);
        EXPECT_EQ(out.Bind(0, 0x02, list, kLoggerKind), USBIO_ERR_SUCCESS);
        EXPECT_EQ(in.Bind(0, 0x86, list, kLoggerKind), USBIO_ERR_SUCCESS);
        // Three objects use the logger by now, yet the bus saw one open: the pipes joined the
        // handle that io had opened.
        EXPECT_EQ(bus->EventsOf(BusOp::kOpen).size(), 1u);

        // The pipes keep the instance (and its claimed interface) after the device object closes.
        io.Close();
        std::vector<std::uint8_t> packet = CountPacket();
        // The length goes in as the bytes wanted and comes back as the bytes moved, so it is set
        // again before the read.
        std::uint32_t length = 68;
        EXPECT_EQ(out.Write(packet.data(), length, 3000), USBIO_ERR_SUCCESS);
        EXPECT_EQ(length, 68u);
        length = 68;
        EXPECT_EQ(in.Read(packet.data(), length, 3000), USBIO_ERR_SUCCESS);
        // The reply carries the record count here: the fixture's logger holds 4 records.
        EXPECT_EQ(packet[2], 4);
        EXPECT_TRUE(bus->IsOpen(logger));
    }
    EXPECT_FALSE(bus->IsOpen(logger));
    // io.Close() gave up only its share; the handle closed once, when the last pipe went.
    EXPECT_EQ(bus->EventsOf(BusOp::kClose).size(), 1u);
}

TEST_F(UsbLayer, PipeChecksBindingAndDirection) {
    CUsbIo io(bus);
    ASSERT_EQ(io.Open(0, nullptr, kLoggerKind), USBIO_ERR_SUCCESS);
    Configure(io);
    CUsbIoPipe pipe(bus);
    std::uint8_t buffer[68] = {};
    std::uint32_t length = sizeof buffer;
    EXPECT_EQ(pipe.Read(buffer, length, 3000), USBIO_ERR_NOT_BOUND);
    EXPECT_EQ(pipe.ResetPipe(), USBIO_ERR_NOT_BOUND);
    // Bind opens the instance before it looks for the endpoint, so this failure leaves the pipe
    // open but unbound.
    EXPECT_EQ(pipe.Bind(0, 0x81, nullptr, kLoggerKind), USBIO_ERR_NOT_FOUND);  // not an endpoint of the logger
    EXPECT_TRUE(pipe.IsOpen());
    EXPECT_FALSE(pipe.IsBound());
    ASSERT_EQ(pipe.Bind(0, 0x02, nullptr, kLoggerKind), USBIO_ERR_SUCCESS);  // re-bind of an open pipe
    length = sizeof buffer;
    // Endpoint 0x02 has the direction bit 0x80 clear, so it is an OUT endpoint and cannot be read.
    // The length drops from 68 to 0, so the caller cannot take the buffer for data.
    EXPECT_EQ(pipe.Read(buffer, length, 3000), USBIO_ERR_INVALID_PARAMETER);
    EXPECT_EQ(length, 0u);
}

TEST_F(UsbLayer, UnconfiguredDeviceOffersNoPipes) {
    CUsbIoPipe pipe(bus);
    // Any failure will do here; the exact status is not part of the rule.
    EXPECT_NE(pipe.Bind(0, 0x02, nullptr, kLoggerKind), USBIO_ERR_SUCCESS);
    EXPECT_FALSE(pipe.IsBound());
}

TEST_F(UsbLayer, ObjectsCloseThemselvesWhenDestroyed) {
    {
        CUsbIo io(bus);
        ASSERT_EQ(io.Open(0, nullptr, kLoggerKind), USBIO_ERR_SUCCESS);
        // Without this check the last one would also pass if the logger had never been opened.
        ASSERT_TRUE(bus->IsOpen(logger));
    }
    EXPECT_FALSE(bus->IsOpen(logger));
}

// The simulated bus places its devices as a real one does: by port path, with a new address
// at every plug-in, listed by bus and then address.
TEST_F(UsbLayer, ListsTellWhereEachDeviceIsPlugged) {
    const SimDeviceId otherBus = bus->AddLogger(std::make_shared<VirtualLogger>(VirtualLogger::GenerateRecords(1)));
    bus->SetPortPath(otherBus, "2-3");
    // A different product of the same vendor: it is listed too, since kLoggerKind selects by
    // vendor id alone.
    const SimDeviceId behindHub = bus->AddDevice(0x5A6D, 0x5A07);
    bus->SetPortPath(behindHub, "1-4.2");
    // A refused path must leave the earlier one in place, as the lists below still show 1-4.2.
    EXPECT_THROW(bus->SetPortPath(behindHub, "1-4/2"), std::invalid_argument);

    // Takes a new list at each call, so it sees the bus as it is now. Without a list the result is
    // empty and the comparison fails.
    const auto locations = [&] {
        std::vector<std::string> out;
        CUsbIo io(bus);
        auto list = io.CreateDeviceList(kLoggerKind);
        for (int i = 0; list && i < list->Size(); ++i) {
            UsbDeviceLocation l;
            EXPECT_EQ(list->Location(i, l), USBIO_ERR_SUCCESS);
            out.push_back(l.portPath + " " + std::to_string(l.bus) + ":" + std::to_string(l.address));
        }
        return out;
    };
    // Addresses count up across both buses in the order of adding: 2 for the fixture's logger, 3
    // for otherBus, 4 for behindHub.
    EXPECT_EQ(locations(), (std::vector<std::string>{"1-1 1:2", "1-4.2 1:4", "2-3 2:3"}));
    // Back in the same port: the same port path, a new address, and so later in bus order.
    bus->Unplug(logger);
    bus->Replug(logger);
    EXPECT_EQ(locations(), (std::vector<std::string>{"1-4.2 1:4", "1-1 1:5", "2-3 2:3"}));
}

// The input is a plain int so that a case can also hold a byte count or a number libusb does not
// define.
struct LibusbCase {
    int libusbError;
    UsbStatus status;
};

class LibusbTranslation : public ::testing::TestWithParam<LibusbCase> {};

TEST_P(LibusbTranslation, MapsToOurStatus) {
    EXPECT_EQ(UsbStatusFromLibusb(GetParam().libusbError), GetParam().status);
}

// Positive results such as 5 are transfer counts in libusb and so mean success; -1000 is no libusb
// error and falls back to USBIO_ERR_OTHER. The time-out is written as a number, which pins the
// value callers see.
INSTANTIATE_TEST_SUITE_P(
    Errors, LibusbTranslation,
    ::testing::Values(LibusbCase{LIBUSB_SUCCESS, USBIO_ERR_SUCCESS}, LibusbCase{5, USBIO_ERR_SUCCESS},
                      LibusbCase{LIBUSB_ERROR_TIMEOUT, 0xE000100C},
                      LibusbCase{LIBUSB_ERROR_ACCESS, USBIO_ERR_ACCESS_DENIED},
                      LibusbCase{LIBUSB_ERROR_NO_DEVICE, USBIO_ERR_NO_DEVICE},
                      LibusbCase{LIBUSB_ERROR_PIPE, USBIO_ERR_STALL}, LibusbCase{LIBUSB_ERROR_IO, USBIO_ERR_IO},
                      LibusbCase{LIBUSB_ERROR_BUSY, USBIO_ERR_BUSY},
                      LibusbCase{LIBUSB_ERROR_INVALID_PARAM, USBIO_ERR_INVALID_PARAMETER},
                      LibusbCase{LIBUSB_ERROR_NOT_FOUND, USBIO_ERR_NOT_FOUND},
                      LibusbCase{LIBUSB_ERROR_OTHER, USBIO_ERR_OTHER}, LibusbCase{-1000, USBIO_ERR_OTHER}));

TEST(UsbStatusText, EveryCodeHasItsOwnReason) {
    // A new status must be added here by hand, or its text goes unchecked.
    const UsbStatus all[] = {USBIO_ERR_SUCCESS,
                             USBIO_ERR_TIMEOUT,
                             USBIO_ERR_NO_SUCH_INSTANCE,
                             USBIO_ERR_ALREADY_OPEN,
                             USBIO_ERR_NOT_OPEN,
                             USBIO_ERR_NOT_BOUND,
                             USBIO_ERR_ACCESS_DENIED,
                             USBIO_ERR_NO_DEVICE,
                             USBIO_ERR_STALL,
                             USBIO_ERR_IO,
                             USBIO_ERR_BUSY,
                             USBIO_ERR_INVALID_PARAMETER,
                             USBIO_ERR_NOT_FOUND,
                             USBIO_ERR_OVERFLOW,
                             USBIO_ERR_NO_MEMORY,
                             USBIO_ERR_NOT_SUPPORTED,
                             USBIO_ERR_INTERRUPTED,
                             USBIO_ERR_NO_BACKEND,
                             USBIO_ERR_OTHER};
    // Sets drop duplicates, so a shared code or text shows up as a smaller size: 19 codes must
    // give 19 entries, and 20 texts with the generic one.
    std::set<UsbStatus> codes;
    std::set<std::string> texts;
    for (UsbStatus s : all) {
        codes.insert(s);
        texts.insert(UsbStatusText(s));
    }
    texts.insert(UsbStatusText(0x12345678));  // an unknown code gets the generic text
    EXPECT_EQ(codes.size(), std::size(all));
    EXPECT_EQ(texts.size(), std::size(all) + 1);
}

}  // namespace
}  // namespace kx470
