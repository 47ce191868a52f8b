// SPDX-License-Identifier: GPL-3.0-or-later
// kx470-cli download --profile in-process on a simulated bus: the verdict on the records
// written, exit 8 for a failed limit with the file kept and the reset done, every other
// failure winning over it, and a profile that cannot be used refused before the logger is
// touched.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include "cli/CliApp.h"
#include "sim/SimBus.h"
#include "sim/VirtualLogger.h"
#include "tests/cli/LimitRecords.h"
#include "tests/support/CsvExpectations.h"
#include "tests/support/Packets.h"
#include "tests/support/ScratchDir.h"

namespace kx470::cli {
namespace {

namespace fs = std::filesystem;

// A stream whose every write fails, as standard output on a full disk.
class FailingBuffer : public std::streambuf {
protected:
    // An ostream reaches its buffer through these two calls. End of file from overflow and a count
    // of 0 from xsputn both mean that nothing was taken, so the stream goes into a failed state at
    // the first message.
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// The fixture holds one simulated logger, the bus it sits on and two profiles. Run starts the
// command in this process against whatever Serve set up last and leaves its messages in out and
// err, so a test calls Serve first, then injects faults, then calls Run.
class DownloadProfile : public ::testing::Test {
public:
    void SetUp() override {
        // Both profiles judge the same records, whose low dc1 readings are 10.50 V. That is below
        // 11.0 and fails, but not below 10.5, so a reading equal to the minimum passes.
        WriteText(failing, test::kDc1MinProfile);
        WriteText(passing, test::kDc1LowMinProfile);
        Serve(test::RecordsFailingDc1Min());
    }
    // The logger and its bus are replaced together, so the records are back after a reset and the
    // count of reset commands starts again. The fixture's own records stay filled for Csv() when a
    // reset empties the logger.
    void Serve(std::vector<LogRecord> served) {
        records = std::move(served);
        logger = std::make_shared<VirtualLogger>(records, 0x0200);
        bus = SimBus::WithLogger(logger);
    }
    static void WriteText(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // brokenOut takes the place of out alone, and err is captured either way. csvOut is the
    // descriptor that receives the CSV when the output is "-"; 1 is the process's standard output.
    int Run(std::vector<std::string> args, std::ostream* brokenOut = nullptr, int csvOut = 1) {
        out.str("");
        err.str("");
        // The bus is looked up through this when the command asks for it, so it is the one of the
        // latest Serve. The empty pause function keeps the test from waiting.
        CliContext context{brokenOut ? *brokenOut : out,
                           err,
                           [this] { return std::static_pointer_cast<IUsbBackend>(bus); },
                           [](std::chrono::milliseconds) {},
                           false,
                           csvOut,
                           pendingSignal};
        return RunCli(args, context);
    }
    int Resets() const { return test::ResetPacketsReceived(*logger); }
    std::string Csv() const { return test::ExpectedCsv(records); }

    test::ScratchDir scratch{"kx470-profile"};
    // Members are initialised in the order they are declared, so scratch has to stay above dir,
    // and dir above the three paths built from it.
    const fs::path dir = scratch.path();
    const fs::path failing = dir / "failing.json";
    const fs::path passing = dir / "passing.json";
    const fs::path output = dir / "log.csv";
    std::vector<LogRecord> records;
    std::shared_ptr<VirtualLogger> logger;
    std::shared_ptr<SimBus> bus;
    std::ostringstream out, err;
    std::function<int()> pendingSignal = [] { return 0; };
};

TEST_F(DownloadProfile, TheVerdictFollowsTheRecordsWrittenAndAFailedLimitIsExitEight) {
    // The typed text follows from the records: indices 255 and 256 are low at 2550 and 2560 counts
    // and the next record inside is at 2570, so 20 counts of 606 s make 12120 s, 3 h 22 min. Index
    // 599 is the "1 more".
    const std::string failure = std::string(test::kDc1MinFailure) + "\n";
    const struct {
        const char* name;
        const fs::path* profile;
        bool reset;
        int exitCode;
        std::string out;
    } cases[] = {
        {"pass", &passing, false, kExitSuccess, "600 Records Written\nlimits: pass\n"},
        {"pass, reset", &passing, true, kExitSuccess,
         "600 Records Written\nlimits: pass\nData storage has been reset\n"},
        {"fail", &failing, false, kExitLimitsFailed, "600 Records Written\n" + failure},
        {"fail, reset", &failing, true, kExitLimitsFailed,
         "600 Records Written\n" + failure + "Data storage has been reset\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two of the cases reset the logger, which empties it, so each case needs a full one.
        Serve(test::RecordsFailingDc1Min());
        // --force is there because the cases write to the same path and the file of the case
        // before still exists.
        std::vector<std::string> args = {"download", "--force", "--profile", c.profile->string(), output.string()};
        // The option goes in at index 1, as the command's name has to stay first.
        if (c.reset) args.insert(args.begin() + 1, "--reset");
        EXPECT_EQ(Run(args), c.exitCode) << err.str();
        EXPECT_EQ(out.str(), c.out);
        EXPECT_EQ(err.str(), "");
        EXPECT_EQ(test::ReadFileBytes(output.string()), Csv()) << "the file is kept whatever the verdict";
        EXPECT_EQ(Resets(), c.reset ? 1 : 0);
        EXPECT_EQ(logger->Records().empty(), c.reset);
    }
}

// "-": the CSV on standard output, the verdict on standard error with the other messages.
TEST_F(DownloadProfile, ToStandardOutputTheVerdictGoesToStandardError) {
    const fs::path sent = dir / "stdout.csv";
    const int descriptor = ::open(sent.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(descriptor, 0);
    // Two outputs are told apart here: the CSV goes to the descriptor, while anything printed as a
    // message would land in out, which has to stay empty.
    EXPECT_EQ(Run({"download", "--profile", failing.string(), "-"}, nullptr, descriptor), kExitLimitsFailed);
    ::close(descriptor);
    EXPECT_EQ(err.str(), "600 Records Written\n" + std::string(test::kDc1MinFailure) + "\n");
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(test::ReadFileBytes(sent.string()), Csv());
}

// A failed download, reset, standard output or a signal says more than a failed limit.
TEST_F(DownloadProfile, AnyOtherFailureWinsOverAFailedLimit) {
    const std::string written = "600 Records Written\n" + std::string(test::kDc1MinFailure) + "\n";
    // Each case runs with the failing profile, so the failed limit is present wherever the
    // download finishes, and the exit code shows which failure wins.
    const struct {
        const char* name;
        std::function<void(DownloadProfile&)> arrange;
        bool brokenOut;
        int exitCode;
        std::string out;  // when standard output works
        bool fileKept;
        int resets;  // reset commands sent
    } cases[] = {
        {"a block lost", [](DownloadProfile& t) { t.logger->InjectNoReply(FaultTrigger::Once(4)); }, false,
         kExitReadFailed, "", false, 0},
        // Replies: CMD_0100, count, 3 blocks' replies and 12 address commands, then the reset's.
        {"the reset fails", [](DownloadProfile& t) { t.logger->InjectNoReply(FaultTrigger::Once(2 + 3 + 12 + 1)); },
         false, kExitResetFailed, written, true, 1},
        {"a signal before the reset",
         [](DownloadProfile& t) { t.pendingSignal = [&t] { return fs::exists(t.output) ? SIGINT : 0; }; }, false,
         kExitSignalBase + SIGINT, written, true, 0},
        // The download and the reset went well; only the messages were lost.
        {"standard output fails", [](DownloadProfile&) {}, true, kExitStdoutFailed, "", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(test::RecordsFailingDc1Min());
        fs::remove(output);
        // The signal case leaves a function behind that reports SIGINT once the output exists.
        // Without this line the next case would be stopped by it too, and arrange has to come
        // afterwards to set its own.
        pendingSignal = [] { return 0; };
        c.arrange(*this);
        FailingBuffer failingBuffer;
        std::ostream brokenOut(&failingBuffer);
        EXPECT_EQ(Run({"download", "--reset", "--profile", failing.string(), output.string()},
                      c.brokenOut ? &brokenOut : nullptr),
                  c.exitCode)
            << err.str();
        if (!c.brokenOut) {
            EXPECT_EQ(out.str(), c.out);
        }
        EXPECT_EQ(fs::exists(output), c.fileKept);
        if (c.fileKept) {
            EXPECT_EQ(test::ReadFileBytes(output.string()), Csv());
        }
        // This counts commands received, not resets that succeeded: the case whose reset reply is
        // lost still has 1, and the signal that comes first leaves 0.
        EXPECT_EQ(Resets(), c.resets);
    }
}

// A profile that cannot be read, is refused or sets no limits: exit 1 with its message, before
// the output is created or the logger is asked anything, for download and watch alike.
TEST_F(DownloadProfile, AProfileThatCannotBeUsedIsRefusedBeforeTheLoggerIsTouched) {
    const struct {
        const char* name;
        const char* text;  // nullptr: no file
        std::string message;
    } cases[] = {
        {"syntax.json", "{\"limits\": {\n  \"dc1-volts\": {\"min\": 11,}}}",
         ", line 2, column 27: syntax error while parsing object key - unexpected '}'; expected string literal"},
        {"min-above-max.json", R"({"limits": {"dc1-volts": {"min": 14.4, "max": 11}}})",
         ": limits.dc1-volts: min 14.40 is above max 11.00"},
        {"decimals.json", R"({"limits": {"dc1-volts": {"min": 11.001}}})",
         ": limits.dc1-volts.min: 11.001 has more decimals than dc1 volts is recorded with (2 decimals)"},
        {"no-limits.json", R"({"time_base_s": 2, "names": {"dc1": "Bank"}})",
         ": sets no limits, so there is nothing to check the records against (\"limits\" in kx470-cli(1))"},
        {"empty-limits.json", R"({"limits": {}})",
         ": sets no limits, so there is nothing to check the records against (\"limits\" in kx470-cli(1))"},
        {"missing.json", nullptr, ": cannot read: No such file or directory"},
    };
    fs::create_directory(dir / "watched");
    for (const auto& c : cases) {
        for (const bool watch : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (watch ? " watch" : " download"));
            const fs::path profile = dir / c.name;
            // For missing.json nothing is written, so the command meets a path that does not
            // exist.
            if (c.text) WriteText(profile, c.text);
            const std::vector<std::string> args =
                watch ? std::vector<std::string>{"watch",  "--into",    (dir / "watched").string(),
                                                 "--once", "--profile", profile.string()}
                      : std::vector<std::string>{"download", "--reset", "--profile", profile.string(), output.string()};
            EXPECT_EQ(Run(args), kExitUsage);
            EXPECT_EQ(err.str(), "kx470-cli: profile " + profile.string() + c.message + "\n");
            EXPECT_EQ(out.str(), "");
            // Serve is not called between the cases, so the logger from SetUp is behind all twelve
            // runs, and it must not have received a command by the end of any of them.
            EXPECT_TRUE(logger->CommandPackets().empty());
            EXPECT_FALSE(fs::exists(output));
            EXPECT_TRUE(fs::is_empty(dir / "watched"));
        }
    }
}

}  // namespace
}  // namespace kx470::cli
