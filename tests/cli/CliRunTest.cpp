// SPDX-License-Identifier: GPL-3.0-or-later
// kx470-cli run in-process against a simulated bus, with pauses that only get counted.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "cli/CliApp.h"
#include "sim/SimBus.h"
#include "sim/VirtualLogger.h"
#include "tests/support/CsvExpectations.h"
#include "tests/support/Faults.h"
#include "tests/support/JsonReader.h"
#include "tests/support/Packets.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/WriterFaults.h"

#if !defined(_WIN32)
#include "tests/support/FileSizeLimit.h"
#include "tests/support/OtherUser.h"
#endif

namespace kx470::cli {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) { return test::ReadFileBytes(path.string()); }
void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
std::string CsvOf(const std::vector<LogRecord>& records) { return test::ExpectedCsv(records); }

int ResetPackets(const VirtualLogger& logger) { return test::ResetPacketsReceived(logger); }
bool IsResetPacket(const std::vector<std::uint8_t>& p) { return p == test::ResetPacket(); }

class CliRun : public ::testing::Test {
public:
    void SetUp() override { FreshLogger(); }
    void FreshLogger(int count = 600) {
        records = VirtualLogger::GenerateRecords(count);
        logger = std::make_shared<VirtualLogger>(records, 0x0200);
        bus = SimBus::WithLogger(logger);
    }
    // Runs with the simulated bus standing in for USB.
    int Run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        CliContext context{out,
                           err,
                           [this] { return std::static_pointer_cast<IUsbBackend>(bus); },
                           [this](std::chrono::milliseconds) {
                               ++pauses;
                               if (onPause) onPause();
                           },
                           false,
                           1,
                           pendingSignal};
        return RunCli(args, context);
    }

    test::ScratchDir scratch{"kx470-cli"};
    const fs::path dir = scratch.path();
    std::vector<LogRecord> records;
    std::shared_ptr<VirtualLogger> logger;
    std::shared_ptr<SimBus> bus;
    std::ostringstream out, err;
    int pauses = 0;
    std::function<void()> onPause;
    // What the program is told of termination signals: none unless a test says otherwise.
    std::function<int()> pendingSignal = [] { return 0; };
};

TEST_F(CliRun, DownloadWritesEveryRecordAndSaysHowMany) {
    const fs::path output = dir / "log.csv";
    EXPECT_EQ(Run({"download", output.string()}), kExitSuccess) << err.str();
    EXPECT_EQ(out.str(), "600 Records Written\n");
    EXPECT_EQ(ReadAll(output), CsvOf(records));
    EXPECT_EQ(ResetPackets(*logger), 0);
    // CMD_0100, the count, and four address commands after each of the three blocks.
    EXPECT_EQ(pauses, 2 + 4 * 3);
}

TEST_F(CliRun, DownloadFromARawRecordFileServesThoseBytes) {
    const auto raw = VirtualLogger::GenerateRecords(300, 99);
    const fs::path input = dir / "records.bin";
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size() * 64));
    const fs::path output = dir / "from-file.csv";
    EXPECT_EQ(Run({"download", "--quiet", "--virtual-from", input.string(), output.string()}), kExitSuccess)
        << err.str();
    EXPECT_EQ(ReadAll(output), CsvOf(raw));
    EXPECT_EQ(out.str(), "300 Records Written\n");
}

TEST_F(CliRun, RefusesToReplaceAnExistingFileUnlessForced) {
    const fs::path output = dir / "keep.csv";
    std::ofstream(output) << "earlier download";
    EXPECT_EQ(Run({"download", output.string()}), kExitOutputUnavailable);
    EXPECT_NE(err.str().find("--force"), std::string::npos);
    EXPECT_EQ(ReadAll(output), "earlier download");
    EXPECT_TRUE(logger->CommandPackets().empty()) << "the logger is not read for nothing";

    EXPECT_EQ(Run({"download", "--force", output.string()}), kExitSuccess);
    EXPECT_EQ(ReadAll(output), CsvOf(records));
}

TEST_F(CliRun, ResetComesOnlyAfterTheFileIsCompleteOnDisk) {
    const fs::path output = dir / "then-reset.csv";
    std::string fileAtReset = "(reset never sent)";
    onPause = [&] {
        const auto packets = logger->CommandPackets();
        if (!packets.empty() && IsResetPacket(packets.back())) fileAtReset = ReadAll(output);
    };
    EXPECT_EQ(Run({"download", "--reset", output.string()}), kExitSuccess) << err.str();
    EXPECT_EQ(fileAtReset, CsvOf(records));
    EXPECT_EQ(out.str(), "600 Records Written\nData storage has been reset\n");
    EXPECT_EQ(ResetPackets(*logger), 1);
    EXPECT_TRUE(logger->Records().empty());
}

TEST_F(CliRun, FailuresGiveTheirExitCodeAndMessageAndNeverReset) {
    const struct {
        const char* name;
        std::function<void(CliRun&)> arrange;
        std::string output;  // relative to dir, or absolute
        int exitCode;
        const char* message;
        unsigned long sizeLimit = 0;  // a disk that fills up: the size a file may reach
    } cases[] = {
        {"no logger", [](CliRun& t) { t.bus = SimBus::Create(); }, "a.csv", kExitNoLogger,
         "Failed to connect to device: no logger found"},
        {"USB library cannot start",
         [](CliRun& t) { t.bus->InjectListFailure(FaultTrigger::Always(), USBIO_ERR_NO_BACKEND); }, "a.csv",
         kExitNoLogger, "Failed to connect to device: the USB library could not start\n"},
        {"held by another program",
         [](CliRun& t) { t.bus->InjectConfigurationFailure(0, FaultTrigger::Always(), USBIO_ERR_BUSY); }, "a.csv",
         kExitNoLogger, "Failed to connect to device: the logger is in use by another program\n"},
        {"configuration refused otherwise",
         [](CliRun& t) { t.bus->InjectConfigurationFailure(0, FaultTrigger::Always(), USBIO_ERR_STALL); }, "a.csv",
         kExitReadFailed, "Failed to read record count: the logger's endpoint 0x85 could not be used"},
        {"count never answered", [](CliRun& t) { t.logger->InjectNoReply(FaultTrigger::Once(2)); }, "b.csv",
         kExitReadFailed, "Failed to read record count: no reply within 3 s on the reply pipe\n"},
        {"count reply stalled", [](CliRun& t) { t.logger->InjectStall(FaultTrigger::Once(2)); }, "b.csv",
         kExitReadFailed, "Failed to read record count: endpoint stalled on the reply pipe\n"},
        {"count reply short", [](CliRun& t) { t.logger->InjectShortReply(FaultTrigger::Once(2), 3); }, "b.csv",
         kExitReadFailed, "Failed to read record count: the logger's reply was 3 bytes, too short for a count\n"},
        {"command not taken", [](CliRun& t) { t.bus->InjectWriteFailure(0, FaultTrigger::Once(1), USBIO_ERR_TIMEOUT); },
         "b.csv", kExitReadFailed,
         "Failed to read record count: the logger took no command within 3 s on the command pipe\n"},
        {"data block lost", [](CliRun& t) { t.bus->InjectReadFailure(0, FaultTrigger::Once(2), USBIO_ERR_IO, 16384); },
         "c.csv", kExitReadFailed,
         "Failed to read data from device: input/output error on the data pipe (block 2 of 3)\n"},
        {"data block timed out",
         [](CliRun& t) { t.bus->InjectReadFailure(0, FaultTrigger::Once(3), USBIO_ERR_TIMEOUT, 16384); }, "c.csv",
         kExitReadFailed, "Failed to read data from device: no reply within 3 s on the data pipe (block 3 of 3)\n"},
        {"short data block", [](CliRun& t) { t.logger->InjectShortData(FaultTrigger::Once(3), 64 * 10); }, "d.csv",
         kExitReadFailed,
         "Failed to read data from device: the data pipe brought 10 of the 88 records needed (block 3 of 3)\n"},
        // Replies: CMD_0100, count, the first block's, then its first address command's.
        {"read position lost", [](CliRun& t) { t.logger->InjectNoReply(FaultTrigger::Once(4)); }, "d.csv",
         kExitReadFailed, "Failed to read data from device: no reply within 3 s on the reply pipe (block 2 of 3)\n"},
        {"folder missing", [](CliRun&) {}, "missing/e.csv", kExitOutputUnavailable, "File Creation Failed"},
#if !defined(_WIN32)  // a limit on a file's size is POSIX's (RLIMIT_FSIZE)
        {"disk full", [](CliRun&) {}, "f.csv", kExitWriteFailed, "File too large", 1000},
#endif
    };
    for (const auto& c : cases) {
        FreshLogger();
        c.arrange(*this);
        const fs::path output = c.output[0] == '/' ? fs::path(c.output) : dir / c.output;
        std::vector<std::string> args = {"download", "--reset", output.string()};
#if defined(_WIN32)
        EXPECT_EQ(Run(args), c.exitCode) << c.name;
#else
        std::optional<test::FileSizeLimit> limit;
        if (c.sizeLimit != 0) limit.emplace(c.sizeLimit);
        EXPECT_EQ(Run(args), c.exitCode) << c.name;
        limit.reset();
#endif
        EXPECT_NE(err.str().find(c.message), std::string::npos) << c.name << ": " << err.str();
        EXPECT_EQ(out.str(), "") << c.name;
        EXPECT_EQ(ResetPackets(*logger), 0) << c.name;
        if (c.output[0] != '/') {
            EXPECT_FALSE(fs::exists(output)) << c.name;
        }
    }
}

// One fault anywhere in a download with reset: at every packet of its kind, each fault kind
// either leaves the download whole (every record right, then the reset) or fails it with no
// file written and the logger untouched. Only a failed reset itself may follow a written file.
TEST_F(CliRun, OneFaultAnywhereNeverLosesARecord) {
    const struct {
        const char* kind;
        test::Fault (*at)(int n);
    } kinds[] = {
        {"no reply", test::faults::NoReply},
        {"stall", test::faults::Stall},
        {"short reply", [](int n) { return test::faults::ShortReply(n, 3); }},
        {"no data", [](int n) { return test::faults::DataLost(n, USBIO_ERR_TIMEOUT); }},
        {"short data", [](int n) { return test::faults::ShortData(n, 100); }},
        {"unplug", test::faults::UnplugAt},
    };
    // 300 records: two blocks; 13 commands and requests, 28 bulk transfers in all.
    constexpr int kPositions = 30;
    const fs::path output = dir / "out.csv";
    for (const auto& k : kinds) {
        for (int n = 1; n <= kPositions; ++n) {
            SCOPED_TRACE(std::string(k.kind) + " at event " + std::to_string(n));
            FreshLogger(300);
            k.at(n)(*bus, *logger);
            const int rc = Run({"download", "--reset", output.string()});
            if (rc == kExitSuccess || rc == kExitResetFailed) {
                EXPECT_EQ(ReadAll(output), CsvOf(records));
                if (rc == kExitSuccess) {
                    EXPECT_EQ(ResetPackets(*logger), 1);
                    EXPECT_TRUE(logger->Records().empty());
                } else {
                    EXPECT_NE(err.str().find("Failed to reset data storage"), std::string::npos) << err.str();
                }
            } else {
                EXPECT_FALSE(err.str().empty());
                EXPECT_EQ(ResetPackets(*logger), 0) << err.str();
                EXPECT_EQ(logger->Records().size(), 300u);
            }
            std::size_t files = 0;
            for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++files;
            EXPECT_EQ(files, rc == kExitSuccess || rc == kExitResetFailed ? 1u : 0u) << "nothing half-done is left";
            fs::remove(output);
        }
    }
}

TEST_F(CliRun, AnOutputThatCannotBeCreatedFailsBeforeTheLoggerIsTouched) {
    const fs::path output = dir / "missing" / "out.csv";
    EXPECT_EQ(Run({"download", output.string()}), kExitOutputUnavailable);
    EXPECT_NE(err.str().find("File Creation Failed: cannot create " + output.string() + ": No such file or directory"),
              std::string::npos)
        << err.str();
    EXPECT_TRUE(logger->CommandPackets().empty());
    EXPECT_TRUE(bus->EventsOf(BusOp::kOpen).empty());
}

TEST_F(CliRun, AFailedDownloadLeavesAnEarlierOutputAsItWas) {
    const fs::path output = dir / "earlier.csv";
    std::ofstream(output, std::ios::binary) << "earlier download";
    bus->InjectReadFailure(0, FaultTrigger::Once(3), USBIO_ERR_IO, 16384);
    EXPECT_EQ(Run({"download", "--force", "--reset", output.string()}), kExitReadFailed);
    EXPECT_EQ(ReadAll(output), "earlier download");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(CliRun, ASignalStopsAtTheNextTransferRemovesTheTemporaryFileAndNeverResets) {
#if defined(SIGHUP)
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
#else
    for (const int signal : {SIGINT, SIGTERM}) {  // Windows has no SIGHUP
#endif
        SCOPED_TRACE(signal);
        FreshLogger();
        const fs::path output = dir / "kept.csv";
        std::ofstream(output, std::ios::binary) << "earlier download";
        // The signal arrives in the pause after the second address command of the first block.
        int arrived = 0;
        std::size_t packetsAtSignal = 0;
        onPause = [&] {
            if (pauses == 4) {
                arrived = signal;
                packetsAtSignal = logger->CommandPackets().size();
            }
        };
        pauses = 0;
        pendingSignal = [&] { return arrived; };
        EXPECT_EQ(Run({"download", "--force", "--reset", output.string()}), 128 + signal);
        EXPECT_EQ(logger->CommandPackets().size(), packetsAtSignal) << "no transfer after the signal";
        EXPECT_EQ(ReadAll(output), "earlier download");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
        EXPECT_EQ(ResetPackets(*logger), 0);
        EXPECT_EQ(out.str(), "");
        const std::string message = err.str();
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        onPause = nullptr;
        pendingSignal = [] { return 0; };
    }
}

TEST_F(CliRun, FailedResetSaysSoAfterTheFileIsWritten) {
    const fs::path output = dir / "kept.csv";
    // Replies: CMD_0100, count, 3 blocks' replies and 12 address commands, then the reset's.
    logger->InjectNoReply(FaultTrigger::Once(2 + 3 + 12 + 1));
    EXPECT_EQ(Run({"download", "--reset", output.string()}), kExitResetFailed);
    EXPECT_EQ(out.str(), "600 Records Written\n");
    EXPECT_NE(err.str().find("Failed to reset data storage"), std::string::npos) << err.str();
    EXPECT_EQ(ReadAll(output), CsvOf(records));
}

TEST_F(CliRun, AccessDeniedPointsAtTheUdevRule) {
    bus->InjectOpenFailure(0, FaultTrigger::Always(), USBIO_ERR_ACCESS_DENIED);
    EXPECT_EQ(Run({"info"}), kExitNoLogger);
    EXPECT_NE(err.str().find("Failed to connect to device"), std::string::npos);
    EXPECT_NE(err.str().find("permission"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("60-kx470.rules"), std::string::npos) << err.str();
}

TEST_F(CliRun, BadVirtualRecordFilesAreUsageErrors) {
    constexpr std::size_t kMissing = SIZE_MAX;
    constexpr std::size_t kFolder = SIZE_MAX - 1;
#if defined(_WIN32)
    const char* const kDevice = "NUL";
#else
    const char* const kDevice = "/dev/zero";
#endif
    const struct {
        const char* name;
        std::size_t bytes;  // or kMissing, kFolder
        const char* reason;
    } cases[] = {{"odd size", 64 * 3 + 1, "not a whole number of 64-byte records"},
                 {"one byte short", 63, "not a whole number of 64-byte records"},
                 {"too many records", 64 * 65536, "a logger holds at most 65535"},
                 {"missing", kMissing, ": No such file or directory"},
                 {"folder", kFolder, ": a directory, not a file of raw 64-byte records"},
                 {kDevice, 0, ": a device, not a file of raw 64-byte records"}};
    for (const auto& c : cases) {
        const bool device = std::string(c.name) == kDevice;
        const fs::path input = device ? fs::path(c.name) : dir / c.name;
        if (c.bytes == kFolder) {
            fs::create_directory(input);
        } else if (c.bytes != kMissing && !device) {
            std::ofstream(input, std::ios::binary) << std::string(c.bytes, '\x11');
        }
        EXPECT_EQ(Run({"download", "--virtual-from", input.string(), (dir / "x.csv").string()}), kExitUsage) << c.name;
        EXPECT_NE(err.str().find(input.string()), std::string::npos) << c.name << ": " << err.str();
        EXPECT_NE(err.str().find(c.reason), std::string::npos) << c.name << ": " << err.str();
        EXPECT_FALSE(fs::exists(dir / "x.csv"));
    }
    // The largest logger is still fine.
    const fs::path full = dir / "full.bin";
    std::ofstream(full, std::ios::binary) << std::string(64 * 65535, '\0');
    EXPECT_EQ(Run({"info", "--virtual-from", full.string()}), kExitSuccess) << err.str();
    EXPECT_NE(out.str().find("Records: 65535"), std::string::npos) << out.str();
}

TEST_F(CliRun, InfoShowsReleaseLayoutAndCount) {
    const struct {
        std::uint16_t bcd;
        const char* release;
        const char* layout;
    } cases[] = {{0x0200, "bcdDevice: 0x0200", "two pipes"},
                 {0x0000, "bcdDevice: 0x0000", "four pipes"},
                 {0x0401, "bcdDevice: 0x0401", "four pipes"}};
    for (const auto& c : cases) {
        bus = SimBus::WithLogger(std::make_shared<VirtualLogger>(VirtualLogger::GenerateRecords(42), c.bcd));
        EXPECT_EQ(Run({"info"}), kExitSuccess) << err.str();
        EXPECT_NE(out.str().find(c.release), std::string::npos) << out.str();
        EXPECT_NE(out.str().find(c.layout), std::string::npos) << out.str();
        EXPECT_NE(out.str().find("Records: 42\n"), std::string::npos) << out.str();
    }
}

TEST_F(CliRun, InfoWhoseCountFailsShowsTheReleaseThenSaysWhy) {
    const struct {
        const char* name;
        std::function<void(CliRun&)> arrange;
        const char* message;
    } cases[] = {
        {"no reply", [](CliRun& t) { t.logger->InjectNoReply(FaultTrigger::Once(2)); },
         "Failed to read record count: no reply within 3 s on the reply pipe\n"},
        {"short reply", [](CliRun& t) { t.logger->InjectShortReply(FaultTrigger::Once(2), 3); },
         "Failed to read record count: the logger's reply was 3 bytes, too short for a count\n"},
    };
    for (const auto& c : cases) {
        FreshLogger();
        c.arrange(*this);
        EXPECT_EQ(Run({"info"}), kExitReadFailed) << c.name;
        EXPECT_EQ(err.str(), c.message) << c.name;
        EXPECT_EQ(out.str(),
                  "USB port: 1-1 (bus 1, address 2)\nbcdDevice: 0x0200\n"
                  "Endpoint layout: two pipes (commands OUT 0x06, replies and data IN 0x85)\n")
            << c.name;
    }
}

TEST_F(CliRun, ALoggerHeldByAnotherProgramIsAConnectFailureForInfoToo) {
    bus->InjectConfigurationFailure(0, FaultTrigger::Always(), USBIO_ERR_BUSY);
    EXPECT_EQ(Run({"info"}), kExitNoLogger);
    EXPECT_EQ(err.str(), "Failed to connect to device: the logger is in use by another program\n");
    EXPECT_EQ(out.str(), "");
}

// Several loggers on one bus, told apart by the USB port they are plugged into. In bus order:
// 1-1, a logger that cannot be reached (how is up to the test), so that it comes before the
// others; 1-3, another product of the vendor; 1-4.2 and 1-4.3, two loggers behind a hub.
class SeveralLoggers : public CliRun {
public:
    void SetUp() override {
        CliRun::SetUp();
        bus = SimBus::Create();
        spoilt = Plug("1-1", 0x0100, 100);
        bus->SetPortPath(bus->AddDevice(0x5A6D, 0x5A07), "1-3");
        twoPipe = Plug("1-4.2", 0x0200, 600);
        fourPipe = Plug("1-4.3", 0x0000, 42);
    }
    SimDeviceId Plug(const std::string& port, std::uint16_t bcdDevice, int count) {
        auto added = std::make_shared<VirtualLogger>(VirtualLogger::GenerateRecords(count, count), bcdDevice);
        const SimDeviceId id = bus->AddLogger(added);
        bus->SetPortPath(id, port);
        return id;
    }
    std::vector<LogRecord> RecordsOf(SimDeviceId id) const { return bus->Logger(id)->Records(); }

    SimDeviceId spoilt = 0, twoPipe = 0, fourPipe = 0;
};

// How the logger at 1-1 is kept from answering, and what list says about it.
struct Spoiler {
    const char* name;
    std::function<void(SimBus&, SimDeviceId)> spoil;
    const char* reason;
};
const Spoiler kSpoilers[] = {
    {"permission denied",
     [](SimBus& b, SimDeviceId id) { b.InjectOpenFailure(id, FaultTrigger::Always(), USBIO_ERR_ACCESS_DENIED); },
     "cannot be opened: permission denied"},
    {"held by another program",
     [](SimBus& b, SimDeviceId id) { b.InjectConfigurationFailure(id, FaultTrigger::Always(), USBIO_ERR_BUSY); },
     "cannot be opened: in use by another program"},
    {"count not answered", [](SimBus& b, SimDeviceId id) { b.Logger(id)->InjectNoReply(FaultTrigger::Always()); },
     "record count not read: no reply within 3 s on the reply pipe"},
};

TEST_F(SeveralLoggers, ListShowsEveryLoggerByPortWithTheReasonForOneThatCannotBeReached) {
    for (const Spoiler& s : kSpoilers) {
        SCOPED_TRACE(s.name);
        bus->ClearFaults(spoilt);
        bus->Logger(spoilt)->ClearFaults();
        s.spoil(*bus, spoilt);
        EXPECT_EQ(Run({"list"}), kExitSuccess) << err.str();
        EXPECT_EQ(out.str(),
                  "1-1    bus 1 address 2  bcdDevice 0x0100  four pipes (commands OUT 0x02, replies IN 0x86, data IN "
                  "0x88, data OUT 0x04)  " +
                      std::string(s.reason) +
                      "\n"
                      "1-4.2  bus 1 address 4  bcdDevice 0x0200  two pipes (commands OUT 0x06, replies and data IN "
                      "0x85)  600 records\n"
                      "1-4.3  bus 1 address 5  bcdDevice 0x0000  four pipes (commands OUT 0x02, replies IN 0x86, data "
                      "IN 0x88, data OUT 0x04)  42 records\n");
        // Only the denied open needs the udev rule.
        EXPECT_EQ(err.str().find("60-kx470.rules") != std::string::npos,
                  std::string(s.reason).find("permission") != std::string::npos)
            << err.str();
        EXPECT_FALSE(bus->IsOpen(twoPipe) || bus->IsOpen(fourPipe) || bus->IsOpen(spoilt)) << "list closes them all";
    }
    EXPECT_EQ(RecordsOf(twoPipe).size(), 600u) << "list never resets";
}

TEST_F(SeveralLoggers, ListStopsAtASignal) {
    kSpoilers[0].spoil(*bus, spoilt);
    // The signal arrives while the second logger is asked for its count.
    pendingSignal = [this] { return pauses >= 1 ? SIGINT : 0; };
    EXPECT_EQ(Run({"list"}), 128 + SIGINT);
    const std::string listed = out.str();
    EXPECT_EQ(listed.find("1-1 "), 0u) << listed;
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 1) << listed;
    EXPECT_EQ(err.str().find("kx470-cli: stopped by SIGINT\n"), 0u) << err.str();
    EXPECT_EQ(bus->Logger(twoPipe)->CommandPackets().size(), 1u) << "no transfer after the signal";
    EXPECT_TRUE(bus->Logger(fourPipe)->CommandPackets().empty());
}

TEST_F(SeveralLoggers, ListAndInfoAsJson) {
    kSpoilers[0].spoil(*bus, spoilt);
    ASSERT_EQ(Run({"list", "--json"}), kExitSuccess) << err.str();
    const test::JsonValue list = test::ParseJson(out.str());
    ASSERT_EQ(list.type, test::JsonValue::Type::Array) << out.str();
    ASSERT_EQ(list.array.size(), 3u) << out.str();
    const std::vector<std::string> keys = {"port",   "bus",       "address", "bcdDevice",
                                           "layout", "endpoints", "records", "error"};
    const struct {
        const char* port;
        int address, bcdDevice;
        const char* layout;
        std::vector<std::pair<std::string, int>> endpoints;
        int records;  // -1: null, and error holds the reason
    } expected[] = {
        {"1-1", 2, 0x0100, "four-pipe", {{"commandOut", 2}, {"replyIn", 134}, {"dataIn", 136}, {"dataOut", 4}}, -1},
        {"1-4.2", 4, 0x0200, "two-pipe", {{"commandOut", 6}, {"replyIn", 133}, {"dataIn", 133}}, 600},
        {"1-4.3", 5, 0x0000, "four-pipe", {{"commandOut", 2}, {"replyIn", 134}, {"dataIn", 136}, {"dataOut", 4}}, 42},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& e = expected[i];
        const test::JsonValue& logger = list.array[i];
        SCOPED_TRACE(e.port);
        EXPECT_EQ(logger.Keys(), keys);
        EXPECT_EQ(logger.At("port").string, e.port);
        for (const auto& [key, value] :
             {std::pair<const char*, int>{"bus", 1}, {"address", e.address}, {"bcdDevice", e.bcdDevice}}) {
            EXPECT_TRUE(logger.At(key).IsInteger()) << key;
            EXPECT_EQ(logger.At(key).number, value) << key;
        }
        EXPECT_EQ(logger.At("layout").string, e.layout);
        std::vector<std::pair<std::string, int>> endpoints;
        for (const auto& [key, value] : logger.At("endpoints").object)
            endpoints.emplace_back(key, value.IsInteger() ? static_cast<int>(value.number) : -1);
        EXPECT_EQ(endpoints, e.endpoints);
        if (e.records < 0) {
            EXPECT_TRUE(logger.At("records").IsNull());
            EXPECT_EQ(logger.At("error").string, "cannot be opened: permission denied");
        } else {
            EXPECT_TRUE(logger.At("records").IsInteger());
            EXPECT_EQ(logger.At("records").number, e.records);
            EXPECT_TRUE(logger.At("error").IsNull());
        }
    }

    ASSERT_EQ(Run({"info", "--json", "--device", "1-4.2"}), kExitSuccess) << err.str();
    const test::JsonValue info = test::ParseJson(out.str());
    EXPECT_EQ(info.Keys(), keys);
    EXPECT_EQ(info.At("port").string, "1-4.2");
    EXPECT_EQ(info.At("records").number, 600);

    // A count that fails still gives the object, with the reason, and exit code 4.
    bus->Logger(fourPipe)->InjectShortReply(FaultTrigger::Once(2), 3);
    ASSERT_EQ(Run({"info", "--json", "--device=1-4.3"}), kExitReadFailed);
    const test::JsonValue failed = test::ParseJson(out.str());
    EXPECT_TRUE(failed.At("records").IsNull());
    EXPECT_EQ(failed.At("error").string,
              "record count not read: the logger's reply was 3 bytes, too short for a count");
    EXPECT_EQ(err.str(), "Failed to read record count: the logger's reply was 3 bytes, too short for a count\n");
}

TEST_F(SeveralLoggers, DevicePicksTheLoggerAtThatPortAndNoOther) {
    kSpoilers[0].spoil(*bus, spoilt);
    const fs::path output = dir / "four-pipe.csv";
    EXPECT_EQ(Run({"download", "--device", "1-4.3", "--reset", output.string()}), kExitSuccess) << err.str();
    const auto fourPipeRecords = VirtualLogger::GenerateRecords(42, 42);
    EXPECT_EQ(ReadAll(output), CsvOf(fourPipeRecords));
    EXPECT_EQ(out.str(), "42 Records Written\nData storage has been reset\n");
    EXPECT_TRUE(RecordsOf(fourPipe).empty());
    EXPECT_EQ(RecordsOf(twoPipe).size(), 600u);
    EXPECT_TRUE(bus->Logger(twoPipe)->CommandPackets().empty()) << "the other logger is left alone";

    EXPECT_EQ(Run({"info", "--device=1-4.2"}), kExitSuccess) << err.str();
    EXPECT_EQ(out.str(),
              "USB port: 1-4.2 (bus 1, address 4)\nbcdDevice: 0x0200\n"
              "Endpoint layout: two pipes (commands OUT 0x06, replies and data IN 0x85)\nRecords: 600\n");
    for (const auto& e : bus->EventsOf(BusOp::kOpen))
        EXPECT_NE(e.device, spoilt) << "a logger picked by port opens no other device";

    // Without --device the first logger is still the one: here it cannot be opened.
    EXPECT_EQ(Run({"info"}), kExitNoLogger);
    EXPECT_NE(err.str().find("permission"), std::string::npos) << err.str();
}

TEST_F(SeveralLoggers, DeviceWithNoReachableLoggerThereIsAConnectFailure) {
    const std::string notThere = "no logger at USB port ";
    const std::string listHint = " (kx470-cli list shows the attached ones)\n";
    const struct {
        const char* port;
        int spoiler;  // index into kSpoilers, or -1
        std::string message;
    } cases[] = {
        {"1-9", -1, "Failed to connect to device: " + notThere + "1-9" + listHint},
        {"1-4", -1, "Failed to connect to device: " + notThere + "1-4" + listHint},
        {"2-4.2", -1, "Failed to connect to device: " + notThere + "2-4.2" + listHint},
        {"1-3", -1, "Failed to connect to device: " + notThere + "1-3" + listHint},  // not a logger
        {"1-1", 0, "Failed to connect to device: access denied\nThe logger is attached, but this user may not"},
        {"1-1", 1, "Failed to connect to device: the logger is in use by another program\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        bus->ClearFaults(spoilt);
        if (c.spoiler >= 0) kSpoilers[c.spoiler].spoil(*bus, spoilt);
        const fs::path output = dir / "never.csv";
        EXPECT_EQ(Run({"download", "--device", c.port, output.string()}), kExitNoLogger);
        EXPECT_EQ(err.str().rfind(c.message, 0), 0u) << err.str();
        EXPECT_FALSE(fs::exists(output));
        EXPECT_EQ(Run({"info", "--json", "--device", c.port}), kExitNoLogger);
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(err.str().rfind(c.message, 0), 0u) << err.str();
    }
}

TEST_F(CliRun, ListWithNoLoggerSaysSoOnStandardError) {
    bus = SimBus::Create();
    bus->AddDevice(0x5A6D, 0x5A07);
    EXPECT_EQ(Run({"list"}), kExitNoLogger);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "kx470-cli: no logger found on USB (is it plugged in and switched on?)\n");
    EXPECT_EQ(Run({"list", "--json"}), kExitNoLogger);
    EXPECT_EQ(out.str(), "[]\n");

    bus->InjectListFailure(FaultTrigger::Always(), USBIO_ERR_NO_BACKEND);
    EXPECT_EQ(Run({"list"}), kExitNoLogger);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "kx470-cli: the USB library could not start\n");
}

// A stream whose every write fails, as standard output on a full disk.
class FailingBuffer : public std::streambuf {
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST_F(CliRun, AStandardOutputThatCannotBeWrittenIsNoticed) {
    const struct {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {{"--help"}, kExitStdoutFailed},
        {{"--version"}, kExitStdoutFailed},
        {{"info"}, kExitStdoutFailed},
        {{"download", "--force", "OUTPUT"}, kExitStdoutFailed},
        // The command's own failure comes first: info prints the release before the count.
        {{"info", "NO-COUNT"}, kExitReadFailed},
    };
    for (const auto& c : cases) {
        FreshLogger();
        FailingBuffer failing;
        std::ostream brokenOut(&failing);
        err.str("");
        CliContext context{brokenOut,
                           err,
                           [this] { return std::static_pointer_cast<IUsbBackend>(bus); },
                           [](std::chrono::milliseconds) {},
                           false,
                           1,
                           {}};
        std::vector<std::string> args;
        for (const auto& a : c.args) {
            if (a == "NO-COUNT")
                logger->InjectNoReply(FaultTrigger::Once(2));
            else
                args.push_back(a == "OUTPUT" ? (dir / "out.csv").string() : a);
        }
        EXPECT_EQ(RunCli(args, context), c.exitCode) << args[0];
        // The system's reason is checked on the real program: a stream buffer of its own
        // fails at the first write, where no reason can be caught.
        EXPECT_NE(err.str().find("kx470-cli: cannot write to standard output"), std::string::npos)
            << args[0] << ": " << err.str();
    }
    EXPECT_EQ(ReadAll(dir / "out.csv"), CsvOf(records)) << "the download itself went well";
}

TEST_F(CliRun, UsageErrorsExitWithOneAndShowUsage) {
    EXPECT_EQ(Run({"download"}), kExitUsage);
    EXPECT_NE(err.str().find("Usage:"), std::string::npos);
    EXPECT_EQ(Run({"--help"}), kExitSuccess);
    EXPECT_NE(out.str().find("Usage:"), std::string::npos);
    EXPECT_EQ(Run({"--version"}), kExitSuccess);
    EXPECT_NE(out.str().find("1.0"), std::string::npos);
}

#if defined(_WIN32)
// OUTPUT that is a device, a pipe or a folder is refused before the logger is touched, without
// being opened: a pipe's server sees no client.
TEST_F(CliRun, AnOutputThatIsNoRegularFileIsRefused) {
    const std::string pipe = "\\\\.\\pipe\\kx470-cli-test-" + std::to_string(::GetCurrentProcessId());
    std::wstring widePipe(pipe.begin(), pipe.end());
    const HANDLE server = ::CreateNamedPipeW(widePipe.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_NOWAIT, 1,
                                             4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    fs::create_directory(dir / "folder");
    const std::vector<std::string> outputs = {
        pipe, "NUL", "CON", (dir / "nul.csv").string(), (dir / "folder").string(), (dir / "folder").string() + "\\"};
    const std::vector<std::string> before = test::NamesIn(dir);
    for (const std::string& output : outputs) {
        for (const bool force : {false, true}) {
            SCOPED_TRACE(output + (force ? " --force" : ""));
            std::vector<std::string> args = {"download", "--reset", output};
            if (force) args.insert(args.begin() + 1, "--force");
            EXPECT_EQ(Run(args), kExitOutputUnavailable);
            EXPECT_EQ(err.str(), "File Creation Failed: cannot create " + output + ": is not a regular file\n");
            EXPECT_TRUE(logger->CommandPackets().empty()) << "the logger is not touched";
        }
    }
    EXPECT_FALSE(::ConnectNamedPipe(server, nullptr));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_PIPE_LISTENING)) << "a client opened the pipe";
    ::CloseHandle(server);
    EXPECT_EQ(test::NamesIn(dir), before);
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
}
#else
// OUTPUT that is no regular file, or a link another user made, is refused before the logger is
// touched; nothing is written through it.
TEST_F(CliRun, AnOutputThatIsNoRegularFileOrAnotherUsersLinkIsRefused) {
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    fs::create_symlink("/dev/zero", dir / "device.csv");
    fs::create_symlink(dir / "pipe", dir / "to-pipe.csv");
    std::vector<std::pair<std::string, std::string>> cases = {
        {"pipe", "is not a regular file"},
        {"folder", "is not a regular file"},
        {"device.csv", "is not a regular file"},
        {"to-pipe.csv", "is not a regular file"},
    };
    if (test::CanActAsAnotherUser()) {
        ASSERT_EQ(::chmod(dir.c_str(), 01777), 0);
        WriteText(dir / "mine.csv", "my records");
        ASSERT_TRUE(test::RunAsNobody("ln -s " + (dir / "mine.csv").string() + " " + (dir / "theirs.csv").string()));
        cases.push_back({"theirs.csv", "is a symbolic link of another user (uid 65534), not followed"});
    }
    const int reader = ::open((dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
    const std::vector<std::string> before = test::NamesIn(dir);
    for (const auto& [name, reason] : cases) {
        for (const bool force : {false, true}) {
            SCOPED_TRACE(name + (force ? " --force" : ""));
            const fs::path output = dir / name;
            std::vector<std::string> args = {"download", "--reset", output.string()};
            if (force) args.insert(args.begin() + 1, "--force");
            EXPECT_EQ(Run(args), kExitOutputUnavailable);
            EXPECT_EQ(err.str(), "File Creation Failed: cannot create " + output.string() + ": " + reason + "\n");
            EXPECT_TRUE(logger->CommandPackets().empty()) << "the logger is not touched";
        }
    }
    char c;
    EXPECT_LE(::read(reader, &c, 1), 0) << "nothing written into the pipe";
    ::close(reader);
    EXPECT_EQ(test::NamesIn(dir), before);
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    if (test::CanActAsAnotherUser()) {
        EXPECT_EQ(ReadAll(dir / "mine.csv"), "my records");
    }
}
#endif

// A fsync or rename that fails: exit 6 with the system's reason, the earlier OUTPUT byte for
// byte, no temporary file, nothing reported written and no reset.
TEST_F(CliRun, AFailedSyncOrRenameKeepsTheEarlierFileAndNeverResets) {
    const struct {
        const char* what;
        int FileWriterFaults::*fault;
        const char* step;
    } faults[] = {
        {"the file's fsync", &FileWriterFaults::syncFile, "Cannot write "},
        {"the rename", &FileWriterFaults::naming, "Cannot write "},
#if defined(_WIN32)
        {"the hidden attribute's clearing", &FileWriterFaults::attributes, "Cannot write "},
#else
        {"the folder's fsync", &FileWriterFaults::syncFolder, "Cannot write "},
#endif
    };
    const fs::path output = dir / "earlier.csv";
    for (const auto& f : faults) {
        SCOPED_TRACE(f.what);
        FreshLogger();
        WriteText(output, "earlier download");
        FileWriterFaults injected;
        injected.*f.fault = EIO;
        const test::ScopedWriterFaults scoped(injected);
        EXPECT_EQ(Run({"download", "--force", "--reset", output.string()}), kExitWriteFailed);
        EXPECT_EQ(err.str(), std::string(f.step) + output.string() + ": Input/output error\n");
        EXPECT_EQ(out.str(), "") << "nothing reported written";
        EXPECT_EQ(ResetPackets(*logger), 0);
        EXPECT_EQ(ReadAll(output), "earlier download");
        EXPECT_EQ(test::NamesIn(dir), std::vector<std::string>{"earlier.csv"});
    }
}

#if defined(_WIN32)
// The folder cannot be renamed while the logger is read into it: the writer holds it, and the
// download is written where it was asked for.
TEST_F(CliRun, AFolderCannotBeRenamedDuringTheDownload) {
    fs::create_directory(dir / "folder");
    std::error_code renamed;
    pauses = 0;
    onPause = [&] {
        if (pauses == 4) fs::rename(dir / "folder", dir / "renamed", renamed);
    };
    EXPECT_EQ(Run({"download", "--reset", (dir / "folder" / "out.csv").string()}), kExitSuccess) << err.str();
    onPause = nullptr;
    EXPECT_TRUE(renamed) << "the folder was renamed while the file was written";
    EXPECT_EQ(test::NamesIn(dir / "folder"), std::vector<std::string>{"out.csv"});
    EXPECT_EQ(ReadAll(dir / "folder" / "out.csv"), CsvOf(records));
    EXPECT_EQ(ResetPackets(*logger), 1);
}
#else
// The folder renamed while the logger is read: OUTPUT does not appear in the folder's new
// place, nor does a temporary file, and the logger is not reset.
TEST_F(CliRun, AFolderRenamedDuringTheDownloadGetsNoFileAndTheLoggerIsKept) {
    for (const auto& mode : test::WriterModes()) {
        SCOPED_TRACE(mode.name);
        FreshLogger();
        const test::ScopedWriterFaults faults(mode.faults);
        fs::create_directory(dir / "folder");
        pauses = 0;
        onPause = [&] {
            if (pauses == 4) fs::rename(dir / "folder", dir / "renamed");
        };
        EXPECT_EQ(Run({"download", "--reset", (dir / "folder" / "out.csv").string()}), kExitWriteFailed);
        onPause = nullptr;
        EXPECT_NE(err.str().find("was moved or removed while the file was written"), std::string::npos) << err.str();
        EXPECT_TRUE(test::NamesIn(dir / "renamed").empty());
        EXPECT_EQ(ResetPackets(*logger), 0);
        fs::remove_all(dir / "renamed");
    }
}
#endif

// "-" into a pipe whose reader has gone: the download itself failed, exit 7 with the reason,
// and the logger is not reset.
TEST_F(CliRun, DownloadToAStandardOutputThatClosedFailsWithSevenAndNoReset) {
#if defined(_WIN32)
    int ends[2];
    ASSERT_EQ(::_pipe(ends, 4096, _O_BINARY), 0);
#else
    const auto oldPipeHandler = std::signal(SIGPIPE, SIG_IGN);  // as the program sets it
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
#endif
    ::close(ends[0]);
    CliContext context{out,
                       err,
                       [this] { return std::static_pointer_cast<IUsbBackend>(bus); },
                       [](std::chrono::milliseconds) {},
                       false,
                       ends[1],
                       {}};
    EXPECT_EQ(RunCli({"download", "--reset", "-"}, context), kExitStdoutFailed);
    ::close(ends[1]);
#if !defined(_WIN32)
    std::signal(SIGPIPE, oldPipeHandler);
#endif
    EXPECT_EQ(err.str(), "kx470-cli: cannot write to standard output: Broken pipe\n");
    EXPECT_EQ(ResetPackets(*logger), 0);
    EXPECT_EQ(logger->Records().size(), 600u);
}

}  // namespace
}  // namespace kx470::cli
