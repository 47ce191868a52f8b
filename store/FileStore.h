// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Log files into the database: each file once, by the SHA-256 of its bytes, in one transaction
// with its records (all or nothing), and a folder caught up by storing what is not stored yet.
// The file stays the record of truth: nothing here changes it.
//
// A file's own trouble (it cannot be read, it is no log file) is that file's outcome, and the
// others go on; the database's (unreachable, refusing, gone away) throws DatabaseError, and
// nothing of the file under way is stored.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "logfile/LogColumns.h"
#include "measure/FileSettings.h"
#include "store/Database.h"
#include "store/DownloadOrigin.h"

namespace kx470::store {

enum class Verdict { Pass, Fail };

// The verdict of a profile's limits on a file's records; none without a profile. It fills the
// downloads row's verdict.
using VerdictCheck =
    std::function<std::optional<Verdict>(const LogColumns& columns, const measure::FileSettings& settings)>;

enum class StoreStatus {
    Stored,         // its row and records are in
    AlreadyStored,  // a file of the same bytes has a row already: nothing new
    Unchanged,      // its name, size and modification time have a row: passed over unread
    ClockUpdated,   // stored before; its settings (clock, time base) have changed and its row with them
    FileFailed,     // the file could not be read as a log file: nothing of it stored
    Stopped,        // stop() said so before it was in: nothing of it stored
};

struct StoreOutcome {
    StoreStatus status = StoreStatus::Stored;
    std::string path;
    std::size_t records = 0;      // the file's records: all but FileFailed and Stopped
    std::int64_t downloadId = 0;  // Stored, AlreadyStored, Unchanged, ClockUpdated
    std::string reason;           // FileFailed: why, with the file's name (the reader's message)
};

struct StoreRequest {
    std::string path;
    // Port and plugged-in time; where empty they are read from the file's name.
    DownloadOrigin origin;
    // Whether a symbolic link at path is followed: a file named by the user is, an entry met in
    // a folder is not.
    bool followLink = true;
    // The verdict of the file's limits where the caller has checked them already (watch, once
    // the file is written); none: the store's VerdictCheck, if any, gives it.
    std::optional<Verdict> verdict{};
};

class FileStore {
public:
    // Connects (conninfo as CheckConnInfo passed it) and creates or upgrades the schema.
    // abandon, asked while the connection waits for the server, closes it when it says so
    // (Connection): from then on every call is Stopped or throws.
    explicit FileStore(const std::string& conninfo, std::function<bool()> abandon = {});

    // The profile's check, called for each file to be stored; without one, no verdict.
    void SetVerdictCheck(VerdictCheck check) { m_verdictCheck = std::move(check); }
    // Where a file's settings are looked for (beside it, or in the user's data folder).
    void SetSettingsStore(measure::SettingsStore settings) { m_settings = std::move(settings); }

    // One file. stop is asked between steps and while the records go in; an abandoned
    // connection (see the constructor) is Stopped too.
    StoreOutcome Store(const StoreRequest& request, const std::function<bool()>& stop = {});

    // Every log file of folder not stored yet, in the order of their names: its regular files
    // named *.csv (hidden files, settings files *.kx470.json and temporary files .*.part never
    // are; subfolders and symbolic links are passed over). Each outcome goes to report as it
    // comes. A folder that cannot be read is an outcome of its own (FileFailed, with the
    // folder's path).
    void CatchUp(const std::string& folder, const std::function<void(const StoreOutcome&)>& report,
                 const std::function<bool()>& stop = {});

    // A statement's connection, for the tests and the queries they run.
    Connection& connection() { return m_connection; }

private:
    // What the downloads row says of the file itself.
    struct FileFacts {
        std::string name;  // as the database holds it
        std::uint64_t size;
        std::string modified;  // to the microsecond, UTC
        Param settingsTime;    // its settings' modification time, where it has some
    };
    StoreOutcome StoreFile(const StoreRequest& request, const std::function<bool()>& stop);
    StoreOutcome StoreNew(const StoreRequest& request, const FileFacts& facts, std::string_view bytes,
                          const std::function<bool()>& stop);
    StoreOutcome UpdateSettings(const StoreRequest& request, const FileFacts& facts, std::int64_t id,
                                const std::string& storedSha, std::string_view bytes,
                                const std::function<bool()>& stop);

    Connection m_connection;
    VerdictCheck m_verdictCheck;
    measure::SettingsStore m_settings;
};

// The name as the database holds it: the bytes of a name that is UTF-8, others with each byte
// that is not as \xNN (a file name may be any bytes, the database's text is UTF-8).
std::string DatabaseText(std::string_view name);

}  // namespace kx470::store
