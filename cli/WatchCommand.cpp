// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "cli/CliFailures.h"
#include "cli/Commands.h"
#include "cli/WatchDownload.h"
#include "cli/WatchEvents.h"
#include "logger/LoggerWatch.h"
#if KX470_DATABASE
#include "cli/WatchStore.h"
#include "store/ConnInfo.h"
#endif

namespace kx470::cli {

namespace {

using Clock = std::chrono::steady_clock;

// Signals and the folder are looked at this often at least.
constexpr auto kLoopWait = std::chrono::milliseconds(200);
constexpr auto kFolderCheckInterval = std::chrono::seconds(1);
// --once with --database: how long the files written may take to be stored (or to fail)
// once the last download is over.
constexpr auto kOnceStoreWait = std::chrono::seconds(60);

using AttachmentKey = std::tuple<int, int, std::string>;  // bus, address, port path

AttachmentKey KeyOf(const UsbDeviceLocation& location) { return {location.bus, location.address, location.portPath}; }

struct RunningDownload {
    std::thread thread;
    // Unplugged while its download ran: "detached" follows the download's outcome.
    bool detached = false;
};

}  // namespace

int RunWatch(const CliOptions& options, const ProfileLimits* limits, const std::shared_ptr<IUsbBackend>& backend,
             CliContext& context, int& outError) {
#if KX470_DATABASE
    if (!options.database.empty()) {
        if (const std::optional<std::string> refused = store::CheckConnInfo(options.database)) {
            context.err << "kx470-cli: --database: " << *refused << "\n";
            return kExitUsage;
        }
    }
#endif
    const std::string& folder = options.into;
    const WatchFolder into(folder);
    if (const auto problem = into.Problem()) {
        context.err << "kx470-cli: cannot write files into " << folder << ": " << *problem << "\n";
        return kExitOutputUnavailable;
    }
    if (into.OpenToOthers()) {
        context.err << "kx470-cli: warning: other users may write into " << folder
                    << " (writable by group or others, without the sticky bit): they can rename or remove the files "
                       "written there; names they put there are passed over, never written through\n";
    }

    // A reader of the event lines that goes away (a pipe closed) must not end the program in the
    // middle of downloads, leaving their temporary files: the write fails with EPIPE instead and
    // watching goes on, to report it at the end as any failed standard output.
#if defined(SIGPIPE)
    std::signal(SIGPIPE, SIG_IGN);
#endif

    WatchQueue queue;
    LoggerWatch watch(backend, [&queue] { queue.Wake(); });
    if (watch.Start() != USBIO_ERR_SUCCESS) {
        context.err << "kx470-cli: the USB library could not start\n";
        return kExitNoLogger;
    }
    context.err << "kx470-cli: watching for loggers "
                << (watch.UsesHotplug() ? "(USB hotplug events)"
                                        : "(listing them every second: this system has no USB hotplug events)")
                << "; files go into " << folder;
    if (limits) context.err << "; each file is checked against the limits of " << limits->profile;
    if (options.reset) context.err << "; each logger is reset once its file is on disk";
    if (!options.database.empty()) context.err << "; each file is stored in the database once on disk";
    if (options.once) context.err << "; waiting " << options.waitSeconds << " s for loggers";
    context.err << "\n" << std::flush;
#if KX470_DATABASE
    // Connects and catches the folder up on a thread of its own: nothing here waits for it.
    std::optional<WatchStore> store;
    if (!options.database.empty()) store.emplace(options.database, folder, limits, context.storeRetry, queue);
#endif

    const bool forTerminal = context.outIsTerminal && !options.json;
    const auto print = [&](const WatchEvent& event) {
        errno = 0;
        context.out << (options.json ? WatchEventJson(event) : WatchEventText(event, forTerminal)) << "\n"
                    << std::flush;
        if (!context.out && outError == 0) outError = errno;
    };

    // Why every download is to stop, once watching ends; asked by the downloads' threads.
    std::mutex stopMutex;
    FailureReport stopAll;
    const auto stopped = [&]() -> FailureReport {
        if (const int signal = PendingSignal(context)) return {StoppedByText(signal), kExitSignalBase + signal};
        std::lock_guard<std::mutex> lock(stopMutex);
        return stopAll;
    };
    const auto stop = [&](FailureReport why) {
        std::lock_guard<std::mutex> lock(stopMutex);
        stopAll = std::move(why);
    };

    const auto wallClock = context.wallClock ? context.wallClock : [] { return std::chrono::system_clock::now(); };
    std::map<AttachmentKey, RunningDownload> running;
    // Attachments taken for a download and not yet detached.
    std::set<AttachmentKey> taken;
    const auto waitEnd = Clock::now() + std::chrono::seconds(options.waitSeconds);
    auto nextFolderCheck = Clock::now() + kFolderCheckInterval;
    bool firstChanges = true;
    bool anyCame = false;
    int firstFailure = kExitSuccess;
    bool limitsFailed = false;
    int signal = 0;
    std::size_t stoppedDownloads = 0;    // stopped before their file was written
    std::size_t stoppedBeforeReset = 0;  // written, but stopped before the reset
    std::set<std::string> hintsGiven;
    std::optional<std::string> folderProblem;
    // --once: until when the files written may still be stored, once the downloads are over.
    std::optional<Clock::time_point> storesDue;

    for (;;) {
        auto until = std::min({Clock::now() + kLoopWait, watch.NextListing(), nextFolderCheck});
        if (options.once && Clock::now() < waitEnd) until = std::min(until, waitEnd);
        if (storesDue) until = std::min(until, *storesDue);
        for (WatchEvent& event : queue.WaitUntil(until)) {
#if KX470_DATABASE
            if (store && (event.kind == WatchEventKind::Stored || event.kind == WatchEventKind::StoreFailed))
                store->Describe(event);
#endif
            print(event);
#if KX470_DATABASE
            // Its file is on disk, after its reset if any: the database's turn, which never
            // holds up a download or a reset.
            if (store && (event.kind == WatchEventKind::Written || event.kind == WatchEventKind::Failed))
                store->Submit(event);
#endif
            if (event.kind != WatchEventKind::Written && event.kind != WatchEventKind::Failed) continue;
            const AttachmentKey key = KeyOf(event.location);
            const auto it = running.find(key);
            if (it == running.end()) continue;
            it->second.thread.join();
            const bool detached = it->second.detached;
            running.erase(it);
            if (event.kind == WatchEventKind::Failed && firstFailure == kExitSuccess) firstFailure = event.exitCode;
            if (event.kind == WatchEventKind::Written && event.limits && !event.limits->Pass()) limitsFailed = true;
            if (event.kind == WatchEventKind::Failed && event.exitCode > kExitSignalBase) {
                ++(event.file ? stoppedBeforeReset : stoppedDownloads);
            }
            // Each hint once: the same cause will keep the next logger from being read too.
            if (!event.hint.empty() && hintsGiven.insert(event.hint).second) context.err << event.hint << std::flush;
            if (event.folderUnusable && !folderProblem && signal == 0) {
                folderProblem = into.Problem().value_or(event.reason);
                stop({"stopped: files cannot be written into " + folder, kExitOutputUnavailable});
            }
            if (detached) {
                print({WatchEventKind::Detached, event.location});
                taken.erase(key);
            }
        }

        const bool ending = signal != 0 || folderProblem;
        // Loggers attached when watching began are taken whatever the wait.
        const bool takeArrivals = !ending && (firstChanges || !options.once || Clock::now() < waitEnd);
        for (const LoggerChange& change : watch.TakeChanges()) {
            const AttachmentKey key = KeyOf(change.logger.location);
            if (!change.arrived) {
                if (taken.count(key) == 0) continue;
                if (const auto it = running.find(key); it != running.end()) {
                    it->second.detached = true;
                } else {
                    print({WatchEventKind::Detached, change.logger.location});
                    taken.erase(key);
                }
                continue;
            }
            // The same attachment back while its download still runs would be the bus's mistake.
            if (!takeArrivals || running.count(key) != 0) continue;
            taken.insert(key);
            anyCame = true;
            WatchDownloadJob job{change.logger,   &into,   options.reset, backend,
                                 context.sleeper, stopped, wallClock(),   context.progressInterval,
                                 limits};
            running[key].thread = std::thread([job = std::move(job), &queue] { RunWatchDownload(job, queue); });
        }
        firstChanges = false;

        if (!ending) {
            signal = PendingSignal(context);
            if (signal == 0 && Clock::now() >= nextFolderCheck) {
                nextFolderCheck = Clock::now() + kFolderCheckInterval;
                folderProblem = into.Problem();
                if (folderProblem) stop({"stopped: files cannot be written into " + folder, kExitOutputUnavailable});
            }
#if KX470_DATABASE
            // The store stops beside the downloads, not after them.
            if (store && (signal != 0 || folderProblem)) store->RequestStop();
#endif
        }
        if (running.empty() && (signal != 0 || folderProblem)) break;
        if (running.empty() && options.once && Clock::now() >= waitEnd) {
            bool storing = false;
#if KX470_DATABASE
            if (store && store->Busy()) {
                if (!storesDue) storesDue = Clock::now() + kOnceStoreWait;
                storing = Clock::now() < *storesDue;
            }
#endif
            if (!storing) break;
        }
    }

#if KX470_DATABASE
    if (store) {
        store->Stop();
        // What the store said before it stopped, then the files it did not get to.
        for (WatchEvent& event : queue.WaitUntil(Clock::now())) {
            store->Describe(event);
            print(event);
        }
        const std::string why =
            signal != 0     ? StoppedByText(signal) + " before it was stored"
            : folderProblem ? std::string("watching ended before it was stored")
                            : "not stored within " + std::to_string(kOnceStoreWait.count()) + " s of the last download";
        for (const WatchEvent& event : store->Unfinished(why)) print(event);
        if (const std::size_t n = store->NotStored(); n > 0) {
            context.err << "kx470-cli: " << n << (n == 1 ? " file" : " files") << " of " << folder
                        << " not stored in the database (see the storeFailed lines); the next watch with --database "
                           "or an import stores what can be\n";
        }
    }
#endif

    if (signal != 0) {
        std::string what;
        if (stoppedDownloads != 0) what = "the downloads under way were not written";
        if (stoppedBeforeReset != 0) {
            if (!what.empty()) what += "; ";
            what += "the loggers whose files were written were not reset";
        } else if (!what.empty()) {
            what += ", no logger reset";
        }
        return ReportStoppedBy(signal, context, what);
    }
    if (folderProblem) {
        context.err << "kx470-cli: cannot write files into " << folder << ": " << *folderProblem << "\n";
        return kExitOutputUnavailable;
    }
    if (!anyCame) {
        context.err << "kx470-cli: no logger came within " << options.waitSeconds << " s\n";
        return kExitNoLogger;
    }
    // A failed download says more than a file whose records failed a limit.
    if (firstFailure != kExitSuccess) return firstFailure;
    return limitsFailed ? kExitLimitsFailed : kExitSuccess;
}

}  // namespace kx470::cli
