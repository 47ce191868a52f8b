// SPDX-License-Identifier: GPL-3.0-or-later
// kx470-cli watch on our libusb backend and the unmodified libusb: a logger added to the
// emulated bus while watching arrives through libusb's hotplug events, is downloaded, and
// leaves again when it is removed.

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/CliApp.h"
#include "sim/VirtualLogger.h"
#include "tests/cli/WatchRun.h"
#include "tests/support/CsvExpectations.h"
#include "tests/support/ScratchDir.h"
#include "tests/usbemu/UsbEmulation.h"
#include "usb/LibusbBackend.h"

namespace kx470::usbemu {
namespace {

// libusb's backend, counting the listings made through it.
class CountingBackend final : public IUsbBackend {
public:
    explicit CountingBackend(std::shared_ptr<IUsbBackend> inner) : m_inner(std::move(inner)) {}
    UsbStatus ListDevices(std::uint16_t vendorId, std::vector<std::shared_ptr<IUsbListedDevice>>& out) override {
        ++listings;
        return m_inner->ListDevices(vendorId, out);
    }
    UsbStatus WatchDevices(std::uint16_t vendorId, UsbHotplugCallback callback,
                           std::unique_ptr<IUsbHotplugWatch>& out) override {
        return m_inner->WatchDevices(vendorId, std::move(callback), out);
    }
    std::atomic<int> listings{0};

private:
    std::shared_ptr<IUsbBackend> m_inner;
};

TEST(WatchOnLibusb, ALoggerAddedWhileWatchingIsDownloadedAndDetachedThroughHotplugEvents) {
    EmulatedBus bus;
    test::ScratchDir scratch("kx470-watch-libusb");
    const auto backend = std::make_shared<CountingBackend>(MakeLibusbBackend());
    test::WatchRun run({"watch", "--into", scratch.path().string()},
                       [backend] { return std::static_pointer_cast<IUsbBackend>(backend); });
    ASSERT_TRUE(run.Err().WaitFor("watching for loggers (USB hotplug events)")) << run.Err().Text();

    const auto records = VirtualLogger::GenerateRecords(600);
    EmulatedDevice& logger = bus.AddLogger(records, 0x0200, true, "1-3");
    ASSERT_TRUE(run.Out().WaitFor("1-3 written")) << run.Out().Text() << bus.Log();
    bus.Unplug(logger);
    ASSERT_TRUE(run.Out().WaitFor("1-3 detached")) << run.Out().Text() << bus.Log();
    EXPECT_EQ(run.Stop(SIGTERM), 128 + SIGTERM) << run.Err().Text();

    const auto lines = run.Out().Lines();
    ASSERT_EQ(lines.size(), 3u) << run.Out().Text();
    EXPECT_EQ(lines[0], "1-3 attached: bcdDevice 0x0200, 600 records");
    const std::string prefix = "1-3 written: " + scratch.path().string() + "/1-3_";
    EXPECT_EQ(lines[1].rfind(prefix, 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "1-3 detached");
    const std::string file = lines[1].substr(prefix.size() - 4, lines[1].find(',') - prefix.size() + 4);
    EXPECT_EQ(test::ReadFileBytes(scratch.path().string() + "/" + file), test::ExpectedCsv(records)) << file;
    // The one listing is the download's search for its logger: watching itself never listed,
    // as it would once a second without hotplug events.
    EXPECT_EQ(backend->listings.load(), 1);
}

}  // namespace
}  // namespace kx470::usbemu
