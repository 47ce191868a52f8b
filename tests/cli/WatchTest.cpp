// SPDX-License-Identifier: GPL-3.0-or-later
// kx470-cli watch in-process on a simulated bus with hotplug events, while the test plugs and
// unplugs loggers; pauses are counted, not slept.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/WatchDownload.h"
#include "sim/SimBus.h"
#include "sim/VirtualLogger.h"
#include "tests/cli/LimitRecords.h"
#include "tests/cli/WatchRun.h"
#include "tests/support/CsvExpectations.h"
#include "tests/support/JsonReader.h"
#include "tests/support/OtherUser.h"
#include "tests/support/Packets.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/WriterFaults.h"

namespace kx470::cli {
namespace {

namespace fs = std::filesystem;
using test::WatchRun;

// Start hands this moment to watch as its wall clock unless a test sets its own, so the clock
// stands still and the names of the files can be written down before the run.
constexpr std::time_t kPlugInTime = test::kWatchPlugInTime;
// Stands between the port and ".csv" in the expected names: port 1-1 gives "1-1_" + kStamp +
// ".csv", and where that name is taken, "1-1_" + kStamp + "-2.csv".
const std::string kStamp = test::kWatchStamp;

// Holds what the tests share: a scratch folder that watch writes into and a simulated bus that
// carries the loggers. A test plugs loggers in, starts watch through Start or a WatchRun of its
// own, waits for texts on its two outputs to know how far it has come, and plugs or unplugs in
// between. At the end it compares the exit code, the lines, the names and bytes in the folder, and
// the packets and records of the simulated loggers. Tests with several rounds put a new bus in
// place before each one.
class Watch : public ::testing::Test {
public:
    // Runs "watch --into <dir>" with the options appended. The caller owns the run. Its backend
    // factory points back at this fixture, so the run must end before the fixture does.
    std::unique_ptr<WatchRun> Start(std::vector<std::string> options, WatchRun::Settings settings = {}) {
        std::vector<std::string> args = {"watch", "--into", dir.string()};
        args.insert(args.end(), options.begin(), options.end());
        // Fills the clock in only where the test left it empty; without a fixed time the names
        // built from kStamp would not match.
        if (!settings.wallClock)
            settings.wallClock = [] { return std::chrono::system_clock::from_time_t(kPlugInTime); };
        // The factory looks at the bus member when it is called, not when Start is, so a test that
        // replaces the bus has to do so before starting.
        auto run = std::make_unique<WatchRun>(
            args, [this] { return std::static_pointer_cast<IUsbBackend>(bus); }, std::move(settings));
        return run;
    }
    // The count goes in as both arguments of GenerateRecords, so the same records can be made
    // again from the count alone. The JSON test relies on that once the reset has emptied its
    // logger.
    SimDeviceId Plug(const std::string& port, int records, std::uint16_t bcdDevice = 0x0200) {
        return bus->AddLogger(
            std::make_shared<VirtualLogger>(VirtualLogger::GenerateRecords(records, records), bcdDevice), port);
    }
    // For tests whose verdict depends on the values in the records, which Plug does not let them
    // choose.
    SimDeviceId PlugRecords(const std::string& port, std::vector<LogRecord> records) {
        return bus->AddLogger(std::make_shared<VirtualLogger>(std::move(records), 0x0200), port);
    }
    // Reads the records the logger holds at the time of the call. With --reset it must be called
    // before the run, since afterwards the logger is empty and the expected text would be that of
    // no records.
    std::string CsvOf(SimDeviceId id) const { return test::ExpectedCsv(bus->Logger(id)->Records()); }
    std::string Read(const std::string& name) const { return test::ReadFileBytes((dir / name).string()); }
    // Every name in the folder, hidden ones (temporary files) included.
    std::set<std::string> Names() const {
        // A set, as the order in which a directory is iterated is unspecified; comparisons then
        // depend on the names alone.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
        return names;
    }
    // The lines about one port, with the folder written as DIR and the seconds as S.
    static std::vector<std::string> LinesOf(const std::vector<std::string>& lines, const std::string& port,
                                            const fs::path& dir) {
        // Keeps the order of the lines, so a test can compare one port's whole story even when the
        // lines of several downloads are mixed in the output.
        std::vector<std::string> out;
        for (std::string line : lines) {
            // The space after the port keeps "1-1" from matching "1-10" or a file name such as
            // "1-1_...csv". The port is searched for anywhere in the line, because on a terminal a
            // colour sequence comes before it.
            if (line.find(port + " ") == std::string::npos) continue;
            line = std::regex_replace(line, std::regex(dir.string()), "DIR");
            // ", 12.3 s" becomes ", S s". Exactly one decimal is matched, so a duration printed in
            // another form stays as it is and fails the comparison.
            out.push_back(std::regex_replace(line, std::regex(", [0-9]+\\.[0-9] s"), ", S s"));
        }
        return out;
    }

    // Has to be declared before dir, which is initialised from it; members are set up in the order
    // of their declaration.
    test::ScratchDir scratch{"kx470-watch"};
    const fs::path dir = scratch.path();
    // Shared with the running watch through the factory. Loggers stay reachable by their id after
    // they are unplugged, which lets tests look at their packets and records at the end.
    std::shared_ptr<SimBus> bus = SimBus::Create();

private:
    // Nothing reads it; it works by existing for the length of the test. kStamp is one fixed text,
    // while the local form of kPlugInTime would change with the machine's time zone.
    test::UtcZone m_zone;
};

// One logger attached when watch starts, one plugged in during the wait: both are downloaded,
// each into its file, named after its port and the time; a name that exists gets "-2".
TEST_F(Watch, OnceTakesTheLoggersAttachedAndThosePluggedInWithinTheWait) {
    const SimDeviceId first = Plug("1-4.2", 600);
    // Takes the name the first logger would get, which forces its download to "-2". The temporary
    // stream is closed at the end of the statement, so the text is in the file before watch
    // starts.
    std::ofstream(dir / ("1-4.2_" + kStamp + ".csv")) << "earlier download";
    WatchRun::Settings settings;
    // With no interval between progress lines, each finished block but the last gives one, which
    // makes their number predictable.
    settings.progressInterval = std::chrono::milliseconds(0);
    auto run = Start({"--once", "--wait", "3"}, settings);
    // The second logger may only come after this text; plugged in sooner, it could count as
    // attached at the start and the wait would go untested.
    ASSERT_TRUE(run->Err().WaitFor("watching for loggers")) << run->Err().Text();
    const SimDeviceId second = Plug("1-4.3", 300, 0x0000);
    EXPECT_EQ(run->Wait(), kExitSuccess) << run->Err().Text();

    const auto lines = run->Out().Lines();
    // Blocks hold 256 records: 600 is 256 + 256 + 88, so progress is told at 256 and 512, and the
    // end of the third block shows as the "written" line.
    EXPECT_EQ(LinesOf(lines, "1-4.2", dir),
              (std::vector<std::string>{"1-4.2 attached: bcdDevice 0x0200, 600 records",
                                        "1-4.2 progress: 256 of 600 records", "1-4.2 progress: 512 of 600 records",
                                        "1-4.2 written: DIR/1-4.2_" + kStamp + "-2.csv, 600 records, S s"}))
        << run->Out().Text();
    // 300 is 256 + 44, hence a single progress line. A bcdDevice of zero is printed with its four
    // digits like any other.
    EXPECT_EQ(
        LinesOf(lines, "1-4.3", dir),
        (std::vector<std::string>{"1-4.3 attached: bcdDevice 0x0000, 300 records", "1-4.3 progress: 256 of 300 records",
                                  "1-4.3 written: DIR/1-4.3_" + kStamp + ".csv, 300 records, S s"}))
        << run->Out().Text();
    // Four lines for the first logger and three for the second. Both are still plugged in when
    // --once ends, so neither gets a "detached" line.
    EXPECT_EQ(lines.size(), 7u) << run->Out().Text();

    EXPECT_EQ(Names(), (std::set<std::string>{"1-4.2_" + kStamp + ".csv", "1-4.2_" + kStamp + "-2.csv",
                                              "1-4.3_" + kStamp + ".csv"}));
    EXPECT_EQ(Read("1-4.2_" + kStamp + ".csv"), "earlier download");
    EXPECT_EQ(Read("1-4.2_" + kStamp + "-2.csv"), CsvOf(first));
    EXPECT_EQ(Read("1-4.3_" + kStamp + ".csv"), CsvOf(second));
    EXPECT_EQ(test::ResetPacketsReceived(*bus->Logger(first)), 0) << "no reset without --reset";
}

// Three loggers plugged in together are downloaded side by side: each download's first pause
// waits for the other two to reach theirs, which one after the other they never would.
TEST_F(Watch, ThreeLoggersPluggedInTogetherAreDownloadedSideBySide) {
    // The lock, the set and the flag are used by the download threads through onPause. They are
    // declared before the run, so the run is destroyed first and no callback can outlive them.
    std::mutex mutex;
    std::condition_variable arrived;
    std::set<std::thread::id> paused;
    bool together = false;
    WatchRun::Settings settings;
    settings.onPause = [&](std::chrono::milliseconds) {
        std::unique_lock<std::mutex> lock(mutex);
        // Holds a thread back at its first pause only. At later ones the insert finds the id
        // present and the callback returns at once, so the downloads can finish.
        if (!paused.insert(std::this_thread::get_id()).second) return;
        // The third thread to arrive wakes the two that wait; its own condition already holds, so
        // it does not wait itself.
        arrived.notify_all();
        // Generous: only a download that never comes may fail this, not a slow machine.
        if (arrived.wait_for(lock, std::chrono::seconds(60), [&] { return paused.size() >= 3; })) together = true;
    };
    auto run = Start({}, settings);
    ASSERT_TRUE(run->Err().WaitFor("watching for loggers")) << run->Err().Text();
    // The sizes cover three blocks with a partial last one (700 = 256 + 256 + 188), a single
    // record, and exactly one full block.
    const std::vector<std::pair<std::string, SimDeviceId>> loggers = {
        {"1-4.1", Plug("1-4.1", 700)}, {"1-4.2", Plug("1-4.2", 1, 0x0000)}, {"1-4.3", Plug("1-4.3", 256)}};
    // Unplugging has to wait for the third "written"; a logger pulled out before that would fail
    // its download instead.
    ASSERT_TRUE(run->Out().WaitFor(" written: ", 3)) << run->Out().Text();
    for (const auto& [port, id] : loggers) bus->Unplug(id);
    ASSERT_TRUE(run->Out().WaitFor(" detached", 3)) << run->Out().Text();
    // Without --once watch runs until a signal ends it, and its exit code is then 128 plus the
    // signal number, 143 for SIGTERM.
    EXPECT_EQ(run->Stop(SIGTERM), 128 + SIGTERM);

    // Read without the lock, which is fine here because Stop has returned the exit code and the
    // downloads are over.
    EXPECT_TRUE(together) << "the three downloads never paused at the same time";
    const auto lines = run->Out().Lines();
    for (const auto& [port, id] : loggers) {
        const std::string name = port + "_" + kStamp + ".csv";
        const auto records = bus->Logger(id)->Records().size();
        // No progress lines are expected, since this test leaves the progress interval at its
        // default.
        EXPECT_EQ(
            LinesOf(lines, port, dir),
            (std::vector<std::string>{port + " attached: bcdDevice " + (port == "1-4.2" ? "0x0000" : "0x0200") + ", " +
                                          std::to_string(records) + " records",
                                      port + " written: DIR/" + name + ", " + std::to_string(records) + " records, S s",
                                      port + " detached"}));
        EXPECT_EQ(Read(name), CsvOf(id)) << port;
    }
    // Counts hidden names too, so a temporary file left by one of the downloads would show.
    EXPECT_EQ(Names().size(), 3u);
    EXPECT_EQ(run->Err().Lines().back(), "kx470-cli: stopped by SIGTERM");
}

// A logger unplugged during its download leaves nothing behind and is downloaded when it comes
// back. An arrival or a departure reported twice changes nothing. On a terminal the outcome
// stands out.
TEST_F(Watch, ALoggerUnpluggedMidDownloadIsDownloadedWhenPluggedInAgain) {
    const SimDeviceId logger = Plug("1-4.2", 600);
    // Unplugged at the sixth bulk transfer, in the first block.
    bus->InjectUnplug(logger, FaultTrigger::Once(6));
    WatchRun::Settings settings;
    settings.outIsTerminal = true;
    auto run = Start({}, settings);
    // The failure is reported before the departure, so once this text is there the download has
    // ended and the folder can be checked.
    ASSERT_TRUE(run->Out().WaitFor(" detached")) << run->Out().Text();
    EXPECT_TRUE(Names().empty()) << "neither the file nor its temporary file is left";

    // The same logger under the same id, with the records it had; the broken download took nothing
    // from it.
    bus->Replug(logger);
    // Without the colon the other tests look for: on a terminal the text is "written, 600 records:
    // unplug".
    ASSERT_TRUE(run->Out().WaitFor("written")) << run->Out().Text();
    // Repeats the arrival, and the call after Unplug repeats the departure. Taken for new events,
    // they would add lines or a second file, which the exact comparisons below would catch.
    bus->RepeatHotplugEvent(logger);
    bus->Unplug(logger);
    bus->RepeatHotplugEvent(logger);
    ASSERT_TRUE(run->Out().WaitFor(" detached", 2)) << run->Out().Text();
    EXPECT_EQ(run->Stop(SIGINT), 128 + SIGINT);

    const std::string name = "1-4.2_" + kStamp + ".csv";
    // 600 records make three blocks, hence "block 1 of 3". The sequences are bold bright white on
    // red for the failure and on green for the success, and the colour is switched off before the
    // details.
    EXPECT_EQ(LinesOf(run->Out().Lines(), "1-4.2", dir),
              (std::vector<std::string>{
                  "1-4.2 attached: bcdDevice 0x0200, 600 records",
                  "\033[1;97;41m 1-4.2 failed: unplug, plug in again \033[0m Failed to read data from device: device "
                  "unplugged on the reply pipe (block 1 of 3)",
                  "1-4.2 detached",
                  "1-4.2 attached: bcdDevice 0x0200, 600 records",
                  "\033[1;97;42m 1-4.2 written, 600 records: unplug \033[0m DIR/" + name + ", 600 records, S s",
                  "1-4.2 detached",
              }))
        << run->Out().Text();
    EXPECT_EQ(Names(), std::set<std::string>{name});
    EXPECT_EQ(Read(name), CsvOf(logger));
}

// Looks at the folder from inside the run. A pause follows the reset command, and in that pause
// the callback reads the file under its final name; the bytes found there must already be the
// whole download.
TEST_F(Watch, ResetComesOnlyOnceTheFileIsOnDisk) {
    const SimDeviceId id = Plug("1-1", 600);
    const std::shared_ptr<VirtualLogger> logger = bus->Logger(id);
    // Taken before the run, as the reset empties the logger.
    const std::string expected = CsvOf(id);
    const std::string name = "1-1_" + kStamp + ".csv";
    // Stays in place if no pause finds the reset as the last command, so the failed comparison
    // tells that case from a file that was incomplete.
    std::string fileAtReset = "(reset never sent)";
    WatchRun::Settings settings;
    // The one download's thread is the only one that uses the logger meanwhile.
    settings.onPause = [&](std::chrono::milliseconds) {
        // Pauses also come after other commands; the last packet tells whether this one follows
        // the reset.
        const auto packets = logger->CommandPackets();
        if (!packets.empty() && packets.back() == test::ResetPacket()) fileAtReset = Read(name);
    };
    auto run = Start({"--reset", "--once", "--wait=0"}, settings);
    EXPECT_EQ(run->Wait(), kExitSuccess) << run->Err().Text();
    EXPECT_EQ(fileAtReset, expected);
    EXPECT_TRUE(logger->Records().empty());
    EXPECT_EQ(LinesOf(run->Out().Lines(), "1-1", dir).back(),
              "1-1 written: DIR/" + name + ", 600 records, S s, logger reset");
}

// Each event a JSON object with its documented keys; a failed download keeps its logger as it
// was, and --once exits with the code download gives for the failure.
TEST_F(Watch, JsonLinesAndTheExitCodeOfTheFirstFailure) {
    // One download that succeeds and one that fails in the same run, so that the exit code has to
    // come from the failure although a file was written.
    const SimDeviceId good = Plug("1-1", 600);
    const SimDeviceId bad = Plug("1-2", 300, 0x0000);
    // Strikes once, in the first of the logger's two blocks (300 = 256 + 44).
    bus->InjectReadFailure(bad, FaultTrigger::Once(1), USBIO_ERR_IO, 16384);
    auto run = Start({"--json", "--reset", "--once", "--wait", "0"});
    EXPECT_EQ(run->Wait(), kExitReadFailed) << run->Err().Text();

    // Keyed by port and event because the lines of the two downloads may come in either order.
    std::map<std::string, test::JsonValue> events;  // "port event"
    for (const std::string& line : run->Out().Lines()) {
        const test::JsonValue event = test::ParseJson(line);
        events[event.At("port").string + " " + event.At("event").string] = event;
    }
    using Keys = std::vector<std::string>;
    const Keys common = {"event", "port", "bus", "address"};
    // Puts the keys shared by the events before those of one kind. The lists are compared as
    // vectors, so the order of the keys counts as well as their names.
    const auto keys = [&](Keys more) {
        more.insert(more.begin(), common.begin(), common.end());
        return more;
    };
    // "attached" and "written" for one logger, "attached" and "failed" for the other. Fatal if
    // wrong, since the lookups below would silently create an empty value for a missing event.
    ASSERT_EQ(events.size(), 4u) << run->Out().Text();
    const test::JsonValue& attached = events["1-1 attached"];
    EXPECT_EQ(attached.Keys(), keys({"bcdDevice", "records"}));
    EXPECT_EQ(attached.At("bus").number, 1);
    EXPECT_EQ(attached.At("address").number, 2);
    EXPECT_EQ(attached.At("bcdDevice").number, 0x0200);
    EXPECT_EQ(attached.At("records").number, 600);
    const test::JsonValue& written = events["1-1 written"];
    EXPECT_EQ(written.Keys(), keys({"file", "records", "seconds", "reset"}));
    EXPECT_EQ(written.At("file").string, (dir / ("1-1_" + kStamp + ".csv")).string());
    EXPECT_EQ(written.At("records").number, 600);
    // The duration differs from run to run, so just its type is checked.
    EXPECT_EQ(written.At("seconds").type, test::JsonValue::Type::Number);
    EXPECT_TRUE(written.At("reset").boolean);
    EXPECT_EQ(events["1-2 attached"].At("bcdDevice").number, 0);
    const test::JsonValue& failed = events["1-2 failed"];
    EXPECT_EQ(failed.Keys(), keys({"reason", "exitCode", "file"}));
    EXPECT_EQ(failed.At("reason").string,
              "Failed to read data from device: input/output error on the data pipe (block 1 of 2)");
    EXPECT_EQ(failed.At("exitCode").number, kExitReadFailed);
    // The key is there even though no file was made; its value is null.
    EXPECT_TRUE(failed.At("file").IsNull());

    // The expected text is generated anew from the count. CsvOf would no longer do, as this logger
    // has been reset.
    EXPECT_EQ(Read("1-1_" + kStamp + ".csv"), test::ExpectedCsv(VirtualLogger::GenerateRecords(600, 600)));
    EXPECT_TRUE(bus->Logger(good)->Records().empty());
    // --reset was given for both loggers, yet the one whose download failed still has its 300
    // records.
    EXPECT_EQ(bus->Logger(bad)->Records().size(), 300u);
    EXPECT_EQ(test::ResetPacketsReceived(*bus->Logger(bad)), 0);
    EXPECT_EQ(Names().size(), 1u);
}

// --profile: each "written" event gives the verdict on its file's records, as a line, on a
// terminal and as JSON; a logger whose records fail a limit is reset all the same, and --once
// exits with 8.
TEST_F(Watch, WrittenEventsCarryTheVerdictAndOnceExitsWithEightForAFailedLimit) {
    // Kept out of dir, because Names() is compared with what watch wrote and each round ends by
    // clearing that folder.
    const test::ScratchDir profiles("kx470-watch-profile");
    const std::string profile = (profiles.path() / "dc1.json").string();
    std::ofstream(profile) << test::kDc1MinProfile;
    const std::string failing = "1-1_" + kStamp + ".csv";
    const std::string passing = "1-2_" + kStamp + ".csv";
    const std::string failure = test::kDc1MinFailure;
    // The same two loggers in three forms of output. Each line has to be the last one of its port,
    // with the verdict between the duration and the reset.
    const struct {
        const char* name;
        bool terminal;
        bool json;
        // For JSON the pair is the verdict and the number of excursions, so "fail 2" stands for a
        // failed verdict with two of them.
        std::string failingLine, passingLine;  // or their verdicts as JSON gives them
    } modes[] = {
        {"lines", false, false, "1-1 written: DIR/" + failing + ", 600 records, S s, " + failure + ", logger reset",
         "1-2 written: DIR/" + passing + ", 300 records, S s, limits: pass, logger reset"},
        {"terminal", true, false,
         "\033[1;30;43m 1-1 written, 600 records, limits FAIL: unplug \033[0m DIR/" + failing + ", 600 records, S s, " +
             failure + ", logger reset",
         "\033[1;97;42m 1-2 written, 300 records, limits pass: unplug \033[0m DIR/" + passing +
             ", 300 records, S s, limits: pass, logger reset"},
        {"json", false, true, "fail 2", "pass 0"},
    };
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.name);
        // The reset of the round before has emptied its loggers, so each round starts with a new
        // bus and full ones.
        bus = SimBus::Create();
        const SimDeviceId bad = PlugRecords("1-1", test::RecordsFailingDc1Min());
        const SimDeviceId good = PlugRecords("1-2", test::RecordsWithDc1Low(300, {}));
        // Must come before Start, as both loggers are empty after the run.
        const std::string badCsv = CsvOf(bad), goodCsv = CsvOf(good);
        WatchRun::Settings settings;
        settings.outIsTerminal = mode.terminal;
        std::vector<std::string> options = {"--once", "--wait=0", "--reset", "--profile", profile};
        if (mode.json) options.push_back("--json");
        auto run = Start(options, settings);
        EXPECT_EQ(run->Wait(), kExitLimitsFailed) << run->Err().Text();

        if (mode.json) {
            std::map<std::string, std::string> verdicts;  // by port
            for (const std::string& line : run->Out().Lines()) {
                const test::JsonValue event = test::ParseJson(line);
                // "attached" events carry no verdict, and asking for its key would make no sense
                // there.
                if (event.At("event").string != "written") continue;
                // With a profile "verdict" and "excursions" follow after "reset"; without one the
                // object ends at "reset", as the JSON test above checks.
                EXPECT_EQ(event.Keys(), (std::vector<std::string>{"event", "port", "bus", "address", "file", "records",
                                                                  "seconds", "reset", "verdict", "excursions"}));
                // Cast to int so that 2 is written as "2"; to_string on a floating-point number
                // would give "2.000000".
                verdicts[event.At("port").string] =
                    event.At("verdict").string + " " + std::to_string(static_cast<int>(event.At("excursions").number));
            }
            EXPECT_EQ(verdicts,
                      (std::map<std::string, std::string>{{"1-1", mode.failingLine}, {"1-2", mode.passingLine}}));
        } else {
            EXPECT_EQ(LinesOf(run->Out().Lines(), "1-1", dir).back(), mode.failingLine) << run->Out().Text();
            EXPECT_EQ(LinesOf(run->Out().Lines(), "1-2", dir).back(), mode.passingLine) << run->Out().Text();
        }
        // A failed limit changes the verdict and the exit code but not the file: the bytes are
        // those of the records in both cases.
        EXPECT_EQ(Read(failing), badCsv);
        EXPECT_EQ(Read(passing), goodCsv);
        for (const SimDeviceId id : {bad, good}) {
            EXPECT_EQ(test::ResetPacketsReceived(*bus->Logger(id)), 1);
            EXPECT_TRUE(bus->Logger(id)->Records().empty());
        }
        // The clock stands still, so the next round asks for the same two names; left in place,
        // these files would push it to "-2". Names() returns a copy, so removing does not disturb
        // the loop.
        for (const std::string& name : Names()) fs::remove(dir / name);
    }
}

// A failed download says more than a failed limit: --once exits with its code.
TEST_F(Watch, OnceGivesTheCodeOfAFailedDownloadOverAFailedLimit) {
    const test::ScratchDir profiles("kx470-watch-profile");
    const std::string profile = (profiles.path() / "dc1.json").string();
    std::ofstream(profile) << test::kDc1MinProfile;
    // This logger alone would make --once exit with kExitLimitsFailed; the read failure on 1-2 is
    // what changes the code.
    PlugRecords("1-1", test::RecordsFailingDc1Min());
    bus->InjectReadFailure(Plug("1-2", 300), FaultTrigger::Once(1), USBIO_ERR_IO, 16384);
    auto run = Start({"--once", "--wait=0", "--profile", profile});
    EXPECT_EQ(run->Wait(), kExitReadFailed) << run->Err().Text();
    // The limit is still reported on its own line. No ", logger reset" follows it, as --reset is
    // not given here.
    EXPECT_EQ(LinesOf(run->Out().Lines(), "1-1", dir).back(),
              "1-1 written: DIR/1-1_" + kStamp + ".csv, 600 records, S s, " + test::kDc1MinFailure);
}

// Loggers this user may not open: each fails, and the udev rule is pointed at once.
TEST_F(Watch, LoggersThatMayNotBeOpenedFailAndTheUdevRuleIsNamedOnce) {
    for (const char* port : {"1-1", "1-2"})
        bus->InjectOpenFailure(Plug(port, 10), FaultTrigger::Always(), USBIO_ERR_ACCESS_DENIED);
    auto run = Start({"--once", "--wait", "0"});
    // Loggers were on the bus, but as none could be opened the code is the one for no logger at
    // all.
    EXPECT_EQ(run->Wait(), kExitNoLogger);
    for (const char* port : {"1-1", "1-2"}) {
        // The failure is the port's only line: no "attached" line, with its version and record
        // count, comes before it.
        EXPECT_EQ(LinesOf(run->Out().Lines(), port, dir),
                  std::vector<std::string>{std::string(port) + " failed: Failed to connect to device: access denied"});
    }
    const std::string err = run->Err().Text();
    const std::string rule = "60-kx470.rules";
    // Goes before the comparison of find and rfind, which would also hold if the name were
    // missing, both being npos.
    EXPECT_NE(err.find(rule), std::string::npos) << err;
    // The first and the last place found are the same, so the rule is named once for the two
    // loggers.
    EXPECT_EQ(err.find(rule), err.rfind(rule)) << err;
    EXPECT_TRUE(Names().empty());
}

// The signal is raised from the download's own thread in a chosen pause, so it falls at the same
// point of the transfer in each round. What the logger has received by then is compared with what
// it has at the end.
TEST_F(Watch, ASignalStopsTheDownloadUnderWayWithNoFileAndNoReset) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        bus = SimBus::Create();
        // The callback is written before the run exists and runs on another thread, hence an
        // atomic pointer filled in later. It is set before the logger is plugged in, so no pause
        // can find it null.
        std::atomic<WatchRun*> target{nullptr};
        std::shared_ptr<VirtualLogger> logger;
        std::size_t packetsAtSignal = 0;
        int pauses = 0;
        WatchRun::Settings settings;
        // In the pause after the second address command of the first block.
        settings.onPause = [&](std::chrono::milliseconds) {
            // A plain counter is enough, as there is one logger and so one download that pauses.
            if (++pauses != 4) return;
            packetsAtSignal = logger->CommandPackets().size();
            target.load()->Signal(signal);
        };
        auto run = Start({"--reset"}, settings);
        target = run.get();
        ASSERT_TRUE(run->Err().WaitFor("watching for loggers"));
        // Made before it is plugged in: its download may pause at once.
        logger = std::make_shared<VirtualLogger>(VirtualLogger::GenerateRecords(600), 0x0200);
        bus->AddLogger(logger, "1-1");
        // 130 for SIGINT, 143 for SIGTERM and 129 for SIGHUP.
        EXPECT_EQ(run->Wait(), 128 + signal);

        EXPECT_EQ(logger->CommandPackets().size(), packetsAtSignal) << "no transfer after the signal";
        EXPECT_EQ(test::ResetPacketsReceived(*logger), 0);
        EXPECT_TRUE(Names().empty());
        const std::string stopped = std::string("stopped by ") + (signal == SIGINT    ? "SIGINT"
                                                                  : signal == SIGTERM ? "SIGTERM"
                                                                                      : "SIGHUP");
        EXPECT_EQ(LinesOf(run->Out().Lines(), "1-1", dir),
                  (std::vector<std::string>{"1-1 attached: bcdDevice 0x0200, 600 records", "1-1 failed: " + stopped}));
        // Compared with a stop while nothing is being downloaded, which ends after the signal's
        // name, the message here adds what became of the downloads.
        EXPECT_EQ(run->Err().Lines().back(),
                  "kx470-cli: " + stopped + "; the downloads under way were not written, no logger reset");
    }
}

// A logger is attached in the cases where the start itself fails, so an empty list of commands
// shows that watch gave up before talking to it.
TEST_F(Watch, EndsAtOnceWhenTheFolderOrTheBusCannotBeUsed) {
    const struct {
        const char* name;
        // Called on a new bus that already has its logger, just before watch starts; it gets the
        // fixture to change the folder or the bus.
        std::function<void(Watch&)> arrange;
        std::string into;  // relative to dir
        std::vector<std::string> options;
        int exitCode;
        std::string message;
    } cases[] = {
        {"missing folder",
         [](Watch&) {},
         "missing",
         {},
         kExitOutputUnavailable,
         "cannot write files into DIR/missing: No such file or directory"},
        {"a file",
         [](Watch& t) { std::ofstream(t.dir / "file") << "x"; },
         "file",
         {},
         kExitOutputUnavailable,
         "cannot write files into DIR/file: not a folder"},
        {"USB library",
         [](Watch& t) { t.bus->InjectListFailure(FaultTrigger::Always(), USBIO_ERR_NO_BACKEND); },
         ".",
         {},
         kExitNoLogger,
         "the USB library could not start"},
        {"no logger came", [](Watch&) {}, ".", {"--once", "--wait", "0"}, kExitNoLogger, "no logger came within 0 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bus = SimBus::Create();
        Plug("1-1", 10);
        // Ids start at 0 on a new bus, so this takes away the logger plugged in one line above.
        if (std::string(c.name) == "no logger came") bus->Unplug(0);
        c.arrange(*this);
        // Built here and not through Start, which always names dir itself as the folder.
        std::vector<std::string> args = {"watch", "--into", (dir / c.into).string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        WatchRun run(args, [this] { return std::static_pointer_cast<IUsbBackend>(bus); });
        EXPECT_EQ(run.Wait(), c.exitCode);
        const std::string message = std::regex_replace(run.Err().Lines().back(), std::regex(dir.string()), "DIR");
        EXPECT_EQ(message, "kx470-cli: " + c.message);
        EXPECT_EQ(run.Out().Text(), "");
        // The unplugged logger can still be asked by its id, so this holds for the last case too.
        EXPECT_TRUE(bus->Logger(0)->CommandPackets().empty());
    }
}

// No logger is plugged in at all: watch has to notice the missing folder on its own, not through a
// download that fails to write.
TEST_F(Watch, AFolderRemovedWhileWatchingEndsIt) {
    const fs::path into = dir / "loggers";
    fs::create_directory(into);
    WatchRun run({"watch", "--into", into.string()}, [this] { return std::static_pointer_cast<IUsbBackend>(bus); });
    // Past this text the folder has been accepted; removed earlier, it would be the missing folder
    // of the test above.
    ASSERT_TRUE(run.Err().WaitFor("watching for loggers"));
    fs::remove(into);
    EXPECT_EQ(run.Wait(), kExitOutputUnavailable);
    EXPECT_EQ(run.Err().Lines().back(),
              "kx470-cli: cannot write files into " + into.string() + ": No such file or directory");
}

// Where the platform has no hotplug events the bus is listed once a second: loggers attached
// at the start, plugged in and unplugged are all noticed.
TEST_F(Watch, WithoutHotplugEventsTheBusIsListedEverySecond) {
    // Set before Start, so that watch finds hotplug unsupported from its beginning.
    bus->SetHotplugSupported(false);
    const SimDeviceId first = Plug("1-1", 100);
    auto run = Start({});
    ASSERT_TRUE(run->Out().WaitFor("1-1 written")) << run->Out().Text();
    // Plugged in after the first download is done, so it can only be found by a later listing of
    // the bus.
    const SimDeviceId second = Plug("1-2", 200);
    ASSERT_TRUE(run->Out().WaitFor("1-2 written")) << run->Out().Text();
    // A departure has no event either; it shows as a logger that a listing no longer has.
    bus->Unplug(first);
    ASSERT_TRUE(run->Out().WaitFor("1-1 detached")) << run->Out().Text();
    EXPECT_EQ(run->Stop(SIGTERM), 128 + SIGTERM);
    EXPECT_NE(run->Err().Text().find("listing them every second"), std::string::npos) << run->Err().Text();
    EXPECT_EQ(Read("1-2_" + kStamp + ".csv"), CsvOf(second));
}

// Entries made at the next file's name, by the test itself and, where the suite runs as root, by
// another user in a folder both may write to: none is followed, opened or replaced, the file
// takes the next name, and the logger is reset only once that file is whole on disk.
TEST_F(Watch, WhateverStandsAtTheNextNameIsPassedOverAndTheResetWaitsForTheFile) {
    const std::string name = "1-1_" + kStamp + ".csv";
    const std::string next = "1-1_" + kStamp + "-2.csv";
    const struct {
        const char* kind;
        // Uses double quotes only, as the text is put between the single quotes of sh -c '...',
        // and N and E are for that inner shell to expand.
        const char* make;  // sh, with $N the name, $E a folder of the planter's
    } planted[] = {
        {"a link to /dev/null", "ln -s /dev/null \"$N\""},
        {"a link to a pipe", "mkfifo \"$E/pipe\" && ln -s \"$E/pipe\" \"$N\""},
        {"a dangling link into another folder", "ln -s \"$E/records.csv\" \"$N\""},
        {"a link into a missing folder", "ln -s \"$E/missing/records.csv\" \"$N\""},
        {"a pipe", "mkfifo \"$N\""},
        {"a folder", "mkdir \"$N\""},
        {"a file", "echo planted > \"$N\""},
    };
    // Lets another user pass through to the two folders inside.
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    const fs::path into = dir / "into";
    const fs::path elsewhere = dir / "elsewhere";
    std::vector<bool> byOthers = {false};
    // Each kind of entry is tried again as another user's where the suite is able to act as one.
    if (test::CanActAsAnotherUser()) byOthers.push_back(true);
    for (const bool other : byOthers) {
        for (const auto& p : planted) {
            SCOPED_TRACE(std::string(p.kind) + (other ? ", by another user" : ""));
            fs::remove_all(into);
            fs::remove_all(elsewhere);
            fs::create_directory(into);
            fs::create_directory(elsewhere);
            // Anyone may add entries, but the sticky bit keeps users from removing or renaming
            // those of others. Set by chmod, because the mode given at creation is cut by the
            // umask.
            ASSERT_EQ(::chmod(into.c_str(), 01777), 0);
            // Open to both users, so that a link that was followed could really make a file here
            // and be noticed.
            ASSERT_EQ(::chmod(elsewhere.c_str(), 0777), 0);
            const std::string command =
                std::string("N='") + (into / name).string() + "' E='" + elsewhere.string() + "'; " + p.make;
            ASSERT_TRUE(other ? test::RunAsNobody(command) : std::system(("sh -c '" + command + "'").c_str()) == 0)
                << command;
            struct stat before {};
            // lstat describes the entry itself; stat would follow a link and describe its target,
            // or fail on a dangling one.
            ASSERT_EQ(::lstat((into / name).c_str(), &before), 0);
            // is_fifo follows links, so both the pipe and the link to one are opened through the
            // name; in the other cases there is no pipe and the result is -1. O_NONBLOCK lets the
            // open return with no writer there. With a reader in place, a write into the pipe
            // would succeed and leave bytes to find.
            const int pipeReader = ::open(
                fs::is_fifo(into / name) ? (into / name).c_str() : (elsewhere / "pipe").c_str(), O_RDONLY | O_NONBLOCK);

            bus = SimBus::Create();
            const SimDeviceId id = Plug("1-1", 300);
            const std::shared_ptr<VirtualLogger> logger = bus->Logger(id);
            const std::string expected = CsvOf(id);
            std::string fileAtReset = "(reset never sent)";
            WatchRun::Settings settings;
            // Start is not used here, so the fixed clock has to be set by hand for the names to
            // match.
            settings.wallClock = [] { return std::chrono::system_clock::from_time_t(kPlugInTime); };
            settings.onPause = [&](std::chrono::milliseconds) {
                const auto packets = logger->CommandPackets();
                // Reads the "-2" name, as the first one is occupied by the planted entry.
                if (!packets.empty() && packets.back() == test::ResetPacket())
                    fileAtReset = test::ReadFileBytes((into / next).string());
            };
            std::vector<std::string> args = {"watch", "--into", into.string(), "--reset", "--once", "--wait", "0"};
            WatchRun run(
                args, [this] { return std::static_pointer_cast<IUsbBackend>(bus); }, settings);
            EXPECT_EQ(run.Wait(), kExitSuccess) << run.Err().Text();
            EXPECT_EQ(LinesOf(run.Out().Lines(), "1-1", into).back(),
                      "1-1 written: DIR/" + next + ", 300 records, S s, logger reset");
            EXPECT_EQ(fileAtReset, expected);
            EXPECT_TRUE(logger->Records().empty());

            struct stat after {};
            ASSERT_EQ(::lstat((into / name).c_str(), &after), 0);
            // Same inode, type, permissions and size: the entry was not replaced by a new one of
            // the same kind, nor written to or truncated.
            EXPECT_EQ(after.st_ino, before.st_ino) << "the planted entry is where it was";
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_size, before.st_size);
            char c;
            if (pipeReader >= 0) {
                // 0 means that no writer has the pipe open, -1 that there is nothing to read; a
                // byte written by watch would give 1.
                EXPECT_LE(::read(pipeReader, &c, 1), 0) << "nothing written into the pipe";
            }
            ::close(pipeReader);
            for (const auto& entry : fs::directory_iterator(elsewhere))
                EXPECT_EQ(entry.path().filename(), "pipe") << "nothing made where a link points";
            // "-2.csv" sorts before ".csv", since "-" comes before "." in ASCII. Two names also
            // mean that no temporary file is left.
            EXPECT_EQ(test::NamesIn(into), (std::vector<std::string>{next, name}));
            EXPECT_EQ(run.Err().Text().find("warning"), std::string::npos) << "a sticky folder is no warning";
        }
    }
}

// Every name from the first to "-99" taken: the download fails with 6, and the logger keeps its
// records.
TEST_F(Watch, WithNoFreeNameTheDownloadFailsAndTheLoggerIsKept) {
    // The names come from the function under watch's own naming, with 1 for the plain name and 99
    // for the last suffix, so there is no gap for the download to use.
    for (int n = 1; n <= 99; ++n)
        std::ofstream(dir / WatchFileName("1-1", std::chrono::system_clock::from_time_t(kPlugInTime), n)) << "taken";
    const SimDeviceId id = Plug("1-1", 300);
    auto run = Start({"--reset", "--once", "--wait", "0"});
    EXPECT_EQ(run->Wait(), kExitWriteFailed) << run->Err().Text();
    // The message gives the first name that was wanted, not the last one tried.
    EXPECT_EQ(LinesOf(run->Out().Lines(), "1-1", dir).back(),
              "1-1 failed: Cannot write DIR/1-1_" + kStamp + ".csv: no free name in DIR");
    EXPECT_EQ(bus->Logger(id)->Records().size(), 300u);
    EXPECT_EQ(test::ResetPacketsReceived(*bus->Logger(id)), 0);
    // The same number as before the run: nothing added, not even a temporary file.
    EXPECT_EQ(Names().size(), 99u);
}

// A fsync or rename that fails, as a failing disk makes them: the download fails with 6 and the
// system's reason, no file and no temporary file appear, the logger is not reset, and watching
// goes on.
TEST_F(Watch, AFailedSyncOrRenameIsAFailedDownloadWithoutReset) {
    const struct {
        const char* what;
        // A pointer to the member to set, so one loop can make a different step fail in each
        // round.
        int FileWriterFaults::*fault;
        const char* says;
    } faults[] = {
        {"the file's fsync", &FileWriterFaults::syncFile, "Cannot write DIR/1-1_"},
        {"the rename", &FileWriterFaults::naming, "Cannot write DIR/1-1_"},
        {"the folder's fsync", &FileWriterFaults::syncFolder, "Cannot write DIR/1-1_"},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.what);
        FileWriterFaults injected;
        // The other steps keep their defaults, so the failure comes from the step named in the
        // trace. EIO is what appears as "Input/output error" in the message.
        injected.*f.fault = EIO;
        // In force until the end of the round, and set before Start so that the download meets it.
        const test::ScopedWriterFaults scoped(injected);
        bus = SimBus::Create();
        const SimDeviceId id = Plug("1-1", 300);
        auto run = Start({"--reset", "--once", "--wait", "0"});
        EXPECT_EQ(run->Wait(), kExitWriteFailed) << run->Err().Text();
        EXPECT_EQ(LinesOf(run->Out().Lines(), "1-1", dir).back(),
                  std::string("1-1 failed: ") + f.says + kStamp + ".csv: Input/output error");
        EXPECT_EQ(test::ResetPacketsReceived(*bus->Logger(id)), 0);
        EXPECT_EQ(bus->Logger(id)->Records().size(), 300u);
        // Holds for the folder's fsync as well: a file whose name may not be lasting on disk is
        // not left behind as if it were written.
        EXPECT_TRUE(Names().empty());
    }
}

// The folder renamed during a download: no file and no temporary file in the folder's new
// place, no reset, and watching ends with 2, as for a folder removed.
TEST_F(Watch, AFolderRenamedDuringADownloadEndsWatchingAndLeavesNothing) {
    const fs::path into = dir / "loggers";
    fs::create_directory(into);
    int pauses = 0;
    WatchRun::Settings settings;
    settings.onPause = [&](std::chrono::milliseconds) {
        // In the first block, as in the signal test, so the download is under way and has more to
        // read. A rename moves the folder with whatever is in it, which is why the new place is
        // checked.
        if (++pauses == 4) fs::rename(into, dir / "renamed");
    };
    const SimDeviceId id = Plug("1-1", 600);
    WatchRun run(
        {"watch", "--into", into.string(), "--reset"}, [this] { return std::static_pointer_cast<IUsbBackend>(bus); },
        settings);
    // There is no --once and no signal; the run ends by itself because the folder is gone from its
    // path.
    EXPECT_EQ(run.Wait(), kExitOutputUnavailable) << run.Err().Text();
    EXPECT_TRUE(test::NamesIn(dir / "renamed").empty());
    EXPECT_EQ(test::ResetPacketsReceived(*bus->Logger(id)), 0);
    EXPECT_EQ(run.Err().Lines().back(),
              "kx470-cli: cannot write files into " + into.string() + ": No such file or directory");
}

// A folder that others may write to without the sticky bit is warned of at the start.
TEST_F(Watch, AFolderOthersMayWriteToWithoutTheStickyBitIsWarnedOf) {
    // 0777 and 0770 let others write without the sticky bit. 01777 has the bit, and 0700 and 0755
    // give write permission to the owner alone.
    for (const mode_t mode : {0700, 0755, 01777, 0777, 0770}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(dir.c_str(), mode), 0);
        auto run = Start({"--once", "--wait", "0"});
        // No logger is plugged in, so each round ends at once. The warning does not change the
        // exit code.
        EXPECT_EQ(run->Wait(), kExitNoLogger);
        const bool warned = run->Err().Text().find("kx470-cli: warning: other users may write into " + dir.string()) !=
                            std::string::npos;
        EXPECT_EQ(warned, mode == 0777 || mode == 0770) << run->Err().Text();
    }
    // The last round leaves the folder at 0770; this closes it to others again.
    ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
}

}  // namespace
}  // namespace kx470::cli
