// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// --profile for download and watch: the profile's limits, checked on each download's records
// once its file is written, with the profile's time base. The records are gathered as their
// lines are written, so the check is of the very values the file holds (the reader reads them
// back exactly) and costs neither a second reading nor a name looked up again in the folder.

#include <optional>
#include <string>

#include "download/FileDownload.h"
#include "logfile/LogColumns.h"
#include "measure/Excursions.h"
#include "measure/Limits.h"
#include "measure/TimeBase.h"

namespace kx470::cli {

struct ProfileLimits {
    std::string profile;  // the file, as the user named it
    measure::Limits limits;
    // The profile's time base, where it sets one: else a download's records are checked with
    // 1 s a count, and a file stored with its settings' time base first.
    std::optional<measure::TimeBase> timeBase;
};

// The limits of the profile at path. None, with why, when the profile cannot be read, is
// refused (its line and column, or its key's path) or sets no limits: at the bench a profile
// does nothing else, and a check of no limits would pass whatever the records.
std::optional<ProfileLimits> LoadProfileLimits(const std::string& path, std::string& error);

// A download's records, kept as their lines are written, to be checked once the file is; with
// no limits (no --profile) nothing is kept and nothing checked.
class RecordsToCheck {
public:
    explicit RecordsToCheck(const ProfileLimits* limits) : m_limits(limits) {}
    // The keeper holds on to this object.
    RecordsToCheck(const RecordsToCheck&) = delete;
    RecordsToCheck& operator=(const RecordsToCheck&) = delete;
    // For StreamRecordsToFile: keeps each block written; empty without limits.
    RecordsWritten Keeper();
    // The check of every record kept, as the whole file; none without limits.
    std::optional<measure::LimitCheck> Check() const;

private:
    const ProfileLimits* m_limits;
    LogColumns m_columns;
};

}  // namespace kx470::cli
