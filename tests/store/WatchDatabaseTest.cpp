// SPDX-License-Identifier: GPL-3.0-or-later
// kx470-cli watch --database on the simulated bus (in-process, pauses counted) against a real
// server: a server stopped during a download and started again, --once's wait for its stores
// with the database there and away, and the program itself ending on a signal while the
// database does not answer.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "ImportFixtures.h"
#include "OwnServer.h"
#include "TestDatabase.h"
#include "cli/CliApp.h"
#include "sim/SimBus.h"
#include "sim/VirtualLogger.h"
#include "tests/cli/LimitRecords.h"
#include "tests/cli/WatchRun.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CsvExpectations.h"
#include "tests/support/JsonReader.h"
#include "tests/support/Packets.h"
#include "tests/support/ScratchDir.h"

namespace kx470 {
namespace {

namespace fs = std::filesystem;
using test::WatchRun;

const std::string kStamp = test::kWatchStamp;

class WatchDatabase : public ::testing::Test {
public:
    void SetUp() override {
        fs::create_directory(dir);
        std::ofstream(profile) << test::kDc1MinProfile;
    }

    std::unique_ptr<WatchRun> Start(std::vector<std::string> options, WatchRun::Settings settings = {}) {
        std::vector<std::string> args = {"watch", "--into", dir.string()};
        args.insert(args.end(), options.begin(), options.end());
        settings.wallClock = [] { return std::chrono::system_clock::from_time_t(test::kWatchPlugInTime); };
        return std::make_unique<WatchRun>(
            args, [this] { return std::static_pointer_cast<IUsbBackend>(bus); }, std::move(settings));
    }
    SimDeviceId Plug(const std::string& port, std::vector<LogRecord> records) {
        return bus->AddLogger(std::make_shared<VirtualLogger>(std::move(records), 0x0200), port);
    }
    // The lines about one port, progress left out, with the folder written as DIR, the seconds
    // as S and a storeFailed's reason as REASON.
    std::vector<std::string> LinesOf(const std::string& port, const std::unique_ptr<WatchRun>& run) const {
        std::vector<std::string> out;
        for (std::string line : run->Out().Lines()) {
            if (line.rfind(port + " ", 0) != 0 || line.find(" progress: ") != std::string::npos) continue;
            line = std::regex_replace(line, std::regex(dir.string()), "DIR");
            line = std::regex_replace(line, std::regex(", [0-9]+\\.[0-9] s"), ", S s");
            out.push_back(std::regex_replace(line, std::regex("(storeFailed: [^:]*): .*"), "$1: REASON"));
        }
        return out;
    }

    test::ScratchDir scratch{"kx470-watch-db"};
    const fs::path dir = scratch.path() / "loggers";
    const std::string profile = (scratch.path() / "pump.json").string();
    std::shared_ptr<SimBus> bus = SimBus::Create();

private:
    test::UtcZone m_zone;
};

// The server goes away during a download: the file is written and the logger reset all the
// same, its store fails with the reason, and once the server is back the folder is caught up
// and the file stored, its verdict with it; the next download is stored as it comes.
TEST_F(WatchDatabase, AServerStoppedDuringADownloadGetsTheFileOnceItIsBack) {
    test::OwnServer server(scratch.path() / "server");
    std::atomic<int> pauses{0};
    WatchRun::Settings settings;
    settings.storeRetry = std::chrono::milliseconds(200);
    settings.onPause = [&](std::chrono::milliseconds) {
        if (++pauses == 5) server.Do("halt");  // the second block is under way
    };
    auto run = Start({"--reset", "--profile", profile, "--database", server.conninfo()}, settings);
    ASSERT_TRUE(run->Err().WaitFor("; each file is stored in the database once on disk\n")) << run->Err().Text();
    const SimDeviceId first = Plug("1-4.2", test::RecordsFailingDc1Min());
    const std::vector<LogRecord> firstRecords = bus->Logger(first)->Records();
    ASSERT_TRUE(run->Out().WaitFor("1-4.2 storeFailed: ", 1, std::chrono::seconds(60))) << run->Out().Text();
    const fs::path file = dir / ("1-4.2_" + kStamp + ".csv");
    EXPECT_EQ(test::ReadFileBytes(file.string()), test::ExpectedCsv(firstRecords));
    EXPECT_TRUE(bus->Logger(first)->Records().empty()) << "reset while the database was away";

    server.Do("resume");
    ASSERT_TRUE(run->Out().WaitFor("1-4.2 stored: ", 1, std::chrono::seconds(60))) << run->Out().Text();
    Plug("1-4.3", test::RecordsWithDc1Low(300, {}));
    ASSERT_TRUE(run->Out().WaitFor("1-4.3 stored: ", 1, std::chrono::seconds(60))) << run->Out().Text();
    EXPECT_EQ(run->Stop(SIGTERM), cli::kExitSignalBase + SIGTERM);

    EXPECT_EQ(LinesOf("1-4.2", run),
              (std::vector<std::string>{"1-4.2 attached: bcdDevice 0x0200, 600 records",
                                        "1-4.2 written: DIR/1-4.2_" + kStamp + ".csv, 600 records, S s, " +
                                            test::kDc1MinFailure + ", logger reset",
                                        "1-4.2 storeFailed: DIR/1-4.2_" + kStamp + ".csv: REASON",
                                        "1-4.2 stored: DIR/1-4.2_" + kStamp + ".csv, 600 records"}))
        << run->Out().Text();
    EXPECT_EQ(LinesOf("1-4.3", run),
              (std::vector<std::string>{
                  "1-4.3 attached: bcdDevice 0x0200, 300 records",
                  "1-4.3 written: DIR/1-4.3_" + kStamp + ".csv, 300 records, S s, limits: pass, logger reset",
                  "1-4.3 stored: DIR/1-4.3_" + kStamp + ".csv, 300 records"}))
        << run->Out().Text();

    store::Connection check(server.conninfo());
    store::Result rows = check.Query(
        "SELECT string_agg(concat_ws('|', file_name, port, plugged_in_local, records, verdict), ' ' ORDER BY "
        "file_name) FROM downloads");
    EXPECT_EQ(std::string(rows.text(0, 0)), "1-4.2_" + kStamp + ".csv|1-4.2|2026-12-15 14:03:27|600|fail 1-4.3_" +
                                                kStamp + ".csv|1-4.3|2026-12-15 14:03:27|300|pass");
    // The records as the file has them: dc1 low at the three records the profile fails on.
    store::Result low = check.Query(
        "SELECT string_agg(r.record::text, ',' ORDER BY r.record) FROM records r JOIN downloads d ON d.id = "
        "r.download_id WHERE d.port = '1-4.2' AND r.dc1_volts = 1050");
    EXPECT_EQ(std::string(low.text(0, 0)), "256,257,600");
}

// --once waits for the stores of its files: with the database there the file is stored before
// watch exits; with it away the file's failure is a line of its own and a message, and neither
// changes the exit code (8: the file failed a limit).
TEST_F(WatchDatabase, OnceWaitsForItsStoresAndAFailedStoreKeepsTheExitCode) {
    test::TestDatabase db;
    const struct {
        const char* name;
        std::string conninfo;
        bool reachable;
    } cases[] = {
        {"database there", db.conninfo(), true},
        {"database away", "host=" + (scratch.path() / "no-server").string() + " dbname=fleet", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directory(dir);
        bus = SimBus::Create();
        Plug("1-4.2", test::RecordsFailingDc1Min());
        auto run = Start({"--once", "--wait", "0", "--json", "--profile", profile, "--database", c.conninfo});
        EXPECT_EQ(run->Wait(), cli::kExitLimitsFailed) << run->Err().Text();
        const std::string file = (dir / ("1-4.2_" + kStamp + ".csv")).string();
        EXPECT_TRUE(fs::is_regular_file(file));

        std::map<std::string, test::JsonValue> last;  // by event
        std::vector<std::string> order;
        for (const std::string& line : run->Out().Lines()) {
            const test::JsonValue event = test::ParseJson(line);
            const std::string kind = event.At("event").string;
            // A storeFailed for no file is the database's, at the start, unless the file's
            // came first.
            if (kind == "progress" || (kind == "storeFailed" && event.At("file").IsNull())) continue;
            order.push_back(kind);
            last[kind] = event;
        }
        using Keys = std::vector<std::string>;
        if (c.reachable) {
            EXPECT_EQ(order, (std::vector<std::string>{"attached", "written", "stored"})) << run->Out().Text();
            const test::JsonValue& stored = last["stored"];
            EXPECT_EQ(stored.Keys(),
                      (Keys{"event", "port", "bus", "address", "file", "records", "downloadId", "alreadyStored"}));
            EXPECT_EQ(stored.At("port").string, "1-4.2");
            EXPECT_EQ(stored.At("bus").number, last["written"].At("bus").number);
            EXPECT_EQ(stored.At("address").number, last["written"].At("address").number);
            EXPECT_EQ(stored.At("file").string, file);
            EXPECT_EQ(stored.At("records").number, 600);
            EXPECT_FALSE(stored.At("alreadyStored").boolean);
            EXPECT_EQ(db.Rows("SELECT id, records, verdict FROM downloads"),
                      stored.At("downloadId").numberText + "|600|fail\n");
            EXPECT_EQ(run->Err().Text().find("not stored"), std::string::npos) << run->Err().Text();
        } else {
            EXPECT_EQ(order, (std::vector<std::string>{"attached", "written", "storeFailed"})) << run->Out().Text();
            const test::JsonValue& failed = last["storeFailed"];
            EXPECT_EQ(failed.Keys(), (Keys{"event", "port", "bus", "address", "file", "reason"}));
            EXPECT_EQ(failed.At("port").string, "1-4.2");
            EXPECT_EQ(failed.At("file").string, file);
            EXPECT_EQ(failed.At("reason").string.rfind("cannot connect: ", 0), 0u) << failed.At("reason").string;
            EXPECT_NE(run->Err().Text().find("kx470-cli: 1 file of " + dir.string() + " not stored in the database"),
                      std::string::npos)
                << run->Err().Text();
        }
    }
}

// A socket where a server should be that takes connections and never answers: a database that
// does not answer (a server stopped, a link gone quiet).
class SilentServer {
public:
    explicit SilentServer(const fs::path& folder) {
        m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = (folder / ".s.PGSQL.5432").string();
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_socket, 16), 0);
    }
    ~SilentServer() { ::close(m_socket); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

private:
    int m_socket = -1;
};

// The program itself, a full logger's download under way and its database silent or away:
// a termination signal ends it within the bound of a transfer (3 s) and a margin for a loaded
// machine, as without a database.
TEST_F(WatchDatabase, EndsSoonAfterASignalWhileTheDatabaseDoesNotAnswer) {
    const fs::path silent = scratch.path() / "silent";
    fs::create_directory(silent);
    const SilentServer server(silent);
    const struct {
        const char* name;
        std::string conninfo;
    } cases[] = {
        {"silent", "host=" + silent.string() + " dbname=fleet"},
        {"away", "host=" + (scratch.path() / "no-server").string() + " dbname=fleet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = scratch.path() / "stdout";
        const pid_t pid = test::StartProgram(
            {KX470_CLI_PATH, "watch", "--into", dir.string(), "--virtual=65535", "--database", c.conninfo},
            out.string(), "/dev/null");
        ASSERT_NE(pid, -1);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (test::ReadFileBytes(out.string()).find("1-1 attached") == std::string::npos &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_NE(test::ReadFileBytes(out.string()).find("1-1 attached"), std::string::npos);

        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        const test::ProgramEnd end = test::WaitForEnd(pid, std::chrono::seconds(30));
        EXPECT_LT(end.seconds, 10.0) << "watch held on after the signal";
        EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 143) << "status " << end.status;
        EXPECT_TRUE(fs::is_empty(dir)) << "the download under way left nothing";
    }
}

}  // namespace
}  // namespace kx470
