// SPDX-License-Identifier: GPL-3.0-or-later
#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>

#include <sys/stat.h>

#include "cli/CliFailures.h"
#include "cli/Commands.h"
#include "cli/StoredVerdict.h"
#include "store/ConnInfo.h"
#include "store/FileStore.h"

namespace kx470::cli {
namespace {

// Stores each input of the import command in the database and reports how it went. RunImport
// checks the connection text, connects, then takes the inputs in order: a folder goes through
// CatchUp, which calls back with outcomes, and anything else through Store, which returns one.
// Both routes end in Report, which prints the line and adds to the counts shared by the whole run.
// A pending signal or a database error ends the command before the totals are printed.
struct ImportCounts {
    int stored = 0;
    int alreadyStored = 0;
    int failed = 0;
};

// What one file's outcome says: a line on standard output for what went in (or was in
// already, for a file named on the command line), one on standard error for a file that could
// not be stored. Files of a folder that are stored already pass in silence.
void Report(const store::StoreOutcome& outcome, bool named, ImportCounts& counts, CliContext& context) {
    using store::StoreStatus;
    switch (outcome.status) {
        case StoreStatus::Stored:
            ++counts.stored;
            context.out << "stored: " << outcome.path << ", " << outcome.records << " records\n";
            break;
        case StoreStatus::AlreadyStored:
        case StoreStatus::Unchanged:
            ++counts.alreadyStored;
            // Unchanged is printed just for a file named on the command line, AlreadyStored for a
            // folder's file too; both are counted either way.
            if (named || outcome.status == StoreStatus::AlreadyStored)
                context.out << "already stored: " << outcome.path << "\n";
            break;
        case StoreStatus::ClockUpdated:
            ++counts.alreadyStored;
            context.out << "settings updated: " << outcome.path << "\n";
            break;
        case StoreStatus::FileFailed:
            ++counts.failed;
            context.err << "kx470-cli: not stored: " << outcome.reason << "\n";
            break;
        // Counts and prints nothing: RunImport sees the same status and ends the command with its
        // own message.
        case StoreStatus::Stopped: break;
    }
}

bool IsFolder(const std::string& path) {
    // stat follows symbolic links, so a link to a folder is a folder here. A path that cannot be
    // examined gives false and goes on to Store as a file.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int RunImport(const CliOptions& options, const ProfileLimits* limits, CliContext& context) {
    if (const std::optional<std::string> refused = store::CheckConnInfo(options.database)) {
        context.err << "kx470-cli: --database: " << *refused << "\n";
        return kExitUsage;
    }
    const auto stop = [&context] { return PendingSignal(context) != 0; };
    ImportCounts counts;
    // Declared outside the try so that the handler can read it; still empty while connecting, when
    // there is no input to name.
    std::string under;  // the file or folder at work when the database failed
    try {
        std::optional<store::FileStore> database;
        database.emplace(options.database, stop);
        if (limits) database->SetVerdictCheck(StoredVerdictCheck(*limits));
        for (const std::string& input : options.inputs) {
            under = input;
            bool stopped = false;
            if (IsFolder(input)) {
                database->CatchUp(
                    input,
                    [&](const store::StoreOutcome& outcome) {
                        stopped = outcome.status == store::StoreStatus::Stopped;
                        Report(outcome, false, counts, context);
                    },
                    stop);
            } else {
                const store::StoreOutcome outcome = database->Store({input, {}, true}, stop);
                stopped = outcome.status == store::StoreStatus::Stopped;
                Report(outcome, true, counts, context);
            }
            if (stopped)
                return ReportStoppedBy(PendingSignal(context), context, "nothing of the file under way was stored");
            // Puts this input's lines out before the next one starts, which may take long.
            context.out.flush();
        }
    } catch (const store::Abandoned&) {  // a signal while connecting
        return ReportStoppedBy(PendingSignal(context), context, "nothing of the file under way was stored");
    } catch (const store::DatabaseError& e) {
        context.err << "kx470-cli: the database: " << e.what() << "\n";
        if (!under.empty())
            context.err << "kx470-cli: stopped at " << under << "; a later import stores what is not stored yet\n";
        return kExitDatabaseFailed;
    }
    context.out << counts.stored << " stored, " << counts.alreadyStored << " already stored, " << counts.failed
                << " not stored\n";
    // A file that fails does not end the loop: with 3 stored, 1 already stored and 1 failed, the
    // totals are still printed and the exit code is kExitOutputUnavailable.
    return counts.failed > 0 ? kExitOutputUnavailable : kExitSuccess;
}

}  // namespace kx470::cli
