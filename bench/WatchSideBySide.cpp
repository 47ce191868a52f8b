// SPDX-License-Identifier: GPL-3.0-or-later
// kx470-cli watch --once on a simulated bus with one full logger, then with three plugged in
// together, alternately (one, three, one, three, ...), with the protocol's real pauses: each
// whole run timed from the command's start to its exit, the files written to /dev/shm. Prints
// every run, the medians and their ratio; it judges nothing.
//
// With KX470_BENCH_SERVER naming the state file of a pg-server.sh server (tests/store/), the
// three loggers are watched with --database into a database of the bench's own (emptied
// before each run), against the one logger without: the three runs end once their files are
// stored, and the time to their last "written" line is given too.
//
//   kx470-watch-bench [ROUNDS] [RECORDS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <stdlib.h>

#include "cli/CliApp.h"
#include "logger/PreciseSleep.h"
#include "sim/SimBus.h"
#include "sim/VirtualLogger.h"
#if KX470_DATABASE
#include "store/Database.h"
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Standard output of the run: kept, with the time its last "written" line ended.
class TimedLines : public std::streambuf {
public:
    std::string text;
    Clock::time_point lastWritten{};

protected:
    int_type overflow(int_type c) override {
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::streamsize i = 0; i < n; ++i) {
            text += s[i];
            if (s[i] != '\n') continue;
            const std::size_t start = text.rfind('\n', text.size() - 2);
            if (text.find(" written: ", start == std::string::npos ? 0 : start) != std::string::npos)
                lastWritten = Clock::now();
        }
        return n;
    }

private:
    std::mutex m_mutex;
};

struct Run {
    double seconds = -1;         // to the command's exit; negative when it did not do its work
    double writtenSeconds = -1;  // to its last "written" line
};

// One watch run with this many loggers of `records` each (each logger's own records), with
// --database conninfo where it is not empty.
Run RunWatch(int loggers, int records, const fs::path& folder, const std::string& conninfo) {
    auto bus = kx470::SimBus::Create();
    for (int i = 0; i < loggers; ++i) {
        auto logger = std::make_shared<kx470::VirtualLogger>(
            kx470::VirtualLogger::GenerateRecords(records, static_cast<std::uint32_t>(1000 + i)), 0x0200);
        logger->SetTrafficLogging(false);
        bus->AddLogger(std::move(logger), "1-4." + std::to_string(i + 1));
    }
    TimedLines lines;
    std::ostream out(&lines);
    std::ostringstream err;
    kx470::cli::CliContext context{
        out, err, [&] { return std::static_pointer_cast<kx470::IUsbBackend>(bus); }, {}, false, 1, [] { return 0; }};
    std::vector<std::string> args = {"watch", "--into", folder.string(), "--once", "--wait", "0"};
    if (!conninfo.empty()) args.insert(args.end(), {"--database", conninfo});
    const auto start = Clock::now();
    const int exitCode = kx470::cli::RunCli(args, context);
    Run run;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.writtenSeconds = std::chrono::duration<double>(lines.lastWritten - start).count();
    const auto files = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
    std::size_t stored = 0;
    for (std::size_t at = lines.text.find(" stored: "); at != std::string::npos;
         at = lines.text.find(" stored: ", at + 1))
        ++stored;
    if (exitCode != 0 || files != loggers || (!conninfo.empty() && stored != static_cast<std::size_t>(loggers))) {
        std::fprintf(stderr, "watch with %d loggers: exit %d, %d files, %zu stored\n%s%s", loggers, exitCode,
                     static_cast<int>(files), stored, lines.text.c_str(), err.str().c_str());
        run.seconds = -1;
    }
    return run;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The bench's own database on the server KX470_BENCH_SERVER names, made afresh; empty without.
std::string BenchDatabase() {
    const char* state = std::getenv("KX470_BENCH_SERVER");
    if (state == nullptr) return {};
#if KX470_DATABASE
    std::ifstream in(state);
    std::string server;
    std::getline(in, server);
    kx470::store::Connection admin(server + " dbname=postgres");
    admin.Run("SET client_min_messages = warning");
    admin.Run("DROP DATABASE IF EXISTS kx470_watch_bench WITH (FORCE)");
    admin.Run("CREATE DATABASE kx470_watch_bench");
    return server + " dbname=kx470_watch_bench";
#else
    std::fprintf(stderr, "KX470_BENCH_SERVER is set, but this build has no database\n");
    std::exit(1);
#endif
}

// Empties the tables between runs, outside the timing (before the first run there are none).
void EmptyDatabase(const std::string& conninfo) {
#if KX470_DATABASE
    if (conninfo.empty()) return;
    kx470::store::Connection connection(conninfo);
    connection.Run(
        "DO $$ BEGIN IF to_regclass('downloads') IS NOT NULL THEN TRUNCATE downloads, records; END IF; END $$");
#else
    (void)conninfo;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    const int count = argc > 2 ? std::atoi(argv[2]) : 65535;
    char pattern[] = "/dev/shm/kx470-watch-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = pattern;
    // As kx470-cli's main does; the download threads inherit it.
    kx470::ReduceTimerSlack();
    const std::string database = BenchDatabase();
    const char* three = database.empty() ? "three loggers" : "three loggers, database";

    std::vector<double> one, all, written;
    for (int round = 1; round <= rounds; ++round) {
        const Run a = RunWatch(1, count, folder, {});
        EmptyDatabase(database);
        const Run b = RunWatch(3, count, folder, database);
        if (a.seconds < 0 || b.seconds < 0) return 1;
        one.push_back(a.seconds);
        all.push_back(b.seconds);
        written.push_back(b.writtenSeconds);
        std::printf("round %d: one logger %.3f s, %s %.3f s (%.4fx)", round, a.seconds, three, b.seconds,
                    b.seconds / a.seconds);
        if (!database.empty())
            std::printf(", last written at %.3f s (%.4fx)", b.writtenSeconds, b.writtenSeconds / a.seconds);
        std::printf("\n");
        std::fflush(stdout);
    }
    fs::remove_all(folder);
    const double medianOne = Median(one);
    const double medianThree = Median(all);
    std::printf("records per logger         %d\n", count);
    std::printf("median, one logger         %.3f s\n", medianOne);
    std::printf("median, %s  %.3f s\n", three, medianThree);
    std::printf("three / one                %.4fx\n", medianThree / medianOne);
    if (!database.empty()) {
        const double medianWritten = Median(written);
        std::printf("median, last written       %.3f s\n", medianWritten);
        std::printf("last written / one         %.4fx\n", medianWritten / medianOne);
    }
    return 0;
}
