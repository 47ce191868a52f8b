// SPDX-License-Identifier: GPL-3.0-or-later
// `kx470-cli watch` on Windows: a folder named outside the ANSI code page is found and watched
// through the wide-character API, each file is named after the local time of its logger's
// arrival, names that are taken are passed over, and a folder that goes away ends watching.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "cli/CliFailures.h"
#include "sim/SimBus.h"
#include "sim/VirtualLogger.h"
#include "tests/cli/WatchRun.h"
#include "tests/support/CsvExpectations.h"
#include "tests/support/ScratchDir.h"
#include "tests/windows/WidePaths.h"

namespace kx470::cli {
namespace {

namespace fs = std::filesystem;

// 2026-12-15 14:03:27 UTC, 09:03:27 in the zone the tests set.
constexpr std::time_t kPlugInTime = 1797343407;
const std::string kLocalStamp = "2026-12-15T09-03-27";
const std::string kFolder = "\xD0\x94\xD0\xBE\xD0\xBC-\xE6\xB8\xA9\xE5\xBA\xA6";  // Cyrillic and CJK

using test::PathOf;
using test::ReadAll;
using test::Utf8;

class WatchOnWindows : public ::testing::Test {
public:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) m_oldTz = tz;
        // The C library's own form of a zone: five hours west of UTC, no daylight-saving time.
        ::setenv("TZ", "EST5", 1);
        ::tzset();
        fs::create_directory(into);
    }
    void TearDown() override {
        m_oldTz ? ::setenv("TZ", m_oldTz->c_str(), 1) : ::unsetenv("TZ");
        ::tzset();
    }
    std::unique_ptr<test::WatchRun> Start() {
        test::WatchRun::Settings settings;
        settings.wallClock = [] { return std::chrono::system_clock::from_time_t(kPlugInTime); };
        return std::make_unique<test::WatchRun>(
            std::vector<std::string>{"watch", "--into", Utf8(into)},
            [this] { return std::static_pointer_cast<IUsbBackend>(bus); }, std::move(settings));
    }

    test::ScratchDir scratch{"kx470-watch"};
    const fs::path into = scratch.path() / PathOf(kFolder);
    std::shared_ptr<SimBus> bus = SimBus::Create();

private:
    std::optional<std::string> m_oldTz;
};

TEST_F(WatchOnWindows, WritesIntoAFolderOutsideTheAnsiCodePageUnderTheLocalTimeAndTheNextFreeName) {
    const std::string first = "1-1_" + kLocalStamp + ".csv";
    const std::string second = "1-1_" + kLocalStamp + "-2.csv";
    const std::string third = "1-1_" + kLocalStamp + "-3.csv";
    std::ofstream(into / first, std::ios::binary) << "earlier download";
    fs::create_directory(into / second);
    auto run = Start();
    ASSERT_TRUE(run->Err().WaitFor("watching for loggers")) << run->Err().Text();
    const auto logger = std::make_shared<VirtualLogger>(VirtualLogger::GenerateRecords(300), 0x0200);
    bus->AddLogger(logger, "1-1");
    ASSERT_TRUE(run->Out().WaitFor("1-1 written")) << run->Out().Text() << run->Err().Text();
    EXPECT_EQ(run->Stop(SIGTERM), 128 + SIGTERM);

    EXPECT_NE(run->Out().Text().find("1-1 written: " + Utf8(into) + "\\" + third + ", 300 records"), std::string::npos)
        << run->Out().Text();
    EXPECT_TRUE(ReadAll(into / third) == test::ExpectedCsv(logger->Records())) << "the file holds other bytes";
    EXPECT_EQ(ReadAll(into / first), "earlier download");
    EXPECT_TRUE(fs::is_empty(into / second));
    EXPECT_EQ(test::NamesIn(into), (std::vector<std::string>{second, third, first}));
}

TEST_F(WatchOnWindows, AFolderRemovedWhileWatchingEndsIt) {
    auto run = Start();
    ASSERT_TRUE(run->Err().WaitFor("watching for loggers")) << run->Err().Text();
    fs::remove(into);
    EXPECT_EQ(run->Wait(), kExitOutputUnavailable);
    EXPECT_EQ(run->Err().Lines().back(),
              "kx470-cli: cannot write files into " + Utf8(into) + ": No such file or directory");
}

}  // namespace
}  // namespace kx470::cli
