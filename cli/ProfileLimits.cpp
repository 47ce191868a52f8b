// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ProfileLimits.h"

#include <span>
#include <utility>

#include "logfile/ColumnRecords.h"
#include "measure/Profile.h"

namespace kx470::cli {

// Loads a profile's limits and applies them to a download's records. RecordsToCheck gathers the
// records block by block through the function Keeper returns, and Check then judges the gathered
// columns, so it belongs after the last block.
std::optional<ProfileLimits> LoadProfileLimits(const std::string& path, std::string& error) {
    measure::ProfileRead read = measure::ReadProfile(path);
    if (!read.profile) {
        error = "profile " + read.error.message();
        return std::nullopt;
    }
    if (read.profile->limits.empty()) {
        error = "profile " + path +
                ": sets no limits, so there is nothing to check the records against (\"limits\" in kx470-cli(1))";
        return std::nullopt;
    }
    return ProfileLimits{path, std::move(read.profile->limits), read.profile->timeBase};
}

RecordsWritten RecordsToCheck::Keeper() {
    if (!m_limits) return {};
    return [this](std::span<const LogRecord> records) { AppendToColumns(m_columns, records); };
}

std::optional<measure::LimitCheck> RecordsToCheck::Check() const {
    if (!m_limits) return std::nullopt;
    // The range 0 to size covers every record kept. A profile that sets no time base gets a
    // default-constructed one.
    return measure::CheckLimits(m_columns, m_limits->limits, 0, m_columns.size(),
                                m_limits->timeBase.value_or(measure::TimeBase()));
}

}  // namespace kx470::cli
