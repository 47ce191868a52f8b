// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/Facts.h"

#include <QString>

#include <optional>

#include <sys/stat.h>

#include "measure/FileSettings.h"
#include "measure/Profile.h"

namespace kx470::view {

namespace {

// Gathers the facts for one log from three sources: the command's options, a profile and the
// settings kept for the file. FactsFor reads the profile first, then the settings, and passes both
// to the choice of time base. The clock comes last because it is built on that time base. A
// refused profile or clock option ends the work, while trouble with kept settings does not.
bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::variant<HeadlessFacts, FactsError> FactsFor(const MeasureOptions& options, const LogColumns& columns,
                                                 const std::string& input) {
    HeadlessFacts out;
    std::optional<measure::Profile> profile;
    if (!options.profile.empty()) {
        measure::ProfileRead read = measure::ReadProfile(options.profile);
        if (!read.profile) return FactsError{1, read.error.message()};
        profile = std::move(read.profile);
    }
    measure::FileSettings settings;
    const measure::SettingsStore store;
    // The input itself must be a regular file too, so a pipe is never passed to IdentifyFile.
    if (IsRegularFile(input) &&
        (IsRegularFile(measure::SettingsStore::BesidePath(input)) || IsRegularFile(store.DataFolderPath(input)))) {
        std::string error;
        const std::optional<measure::FileIdentity> identity = measure::IdentifyFile(input, error);
        // A file that cannot be identified simply keeps the default settings.
        if (identity) {
            const measure::SettingsLoad load = store.Load(input, *identity);
            if (load.status == measure::SettingsStatus::Loaded) settings = load.settings;
            // The message is passed on whatever the status, even when the settings were not taken.
            out.warning = load.message;
        }
    }
    viewer::FileFacts& facts = out.facts;
    facts.timeBase =
        measure::ChooseTimeBase(options.timeBase, profile ? profile->timeBase : std::nullopt, settings.timeBase);
    if (profile) {
        for (std::size_t i = 0; i < measure::kInputCount; ++i)
            facts.names[i] = QString::fromStdString(profile->names[i]);
    }
    std::optional<measure::ClockAnchor> anchor;
    if (options.clock) {
        const measure::AnchorResult resolved = measure::ResolveClockOption(*options.clock, columns.size(), input);
        if (!resolved.anchor) return FactsError{2, resolved.error};
        anchor = resolved.anchor;
    } else if (settings.clock && settings.clock->record < columns.size()) {
        // A kept anchor beyond the last record is dropped silently, whereas a clock option that
        // cannot be resolved is an error.
        anchor = settings.clock;
    }
    // The clock refers to the caller's columns, which must stay in place as long as the facts are
    // used.
    if (anchor) facts.clock.emplace(columns, *anchor, facts.timeBase.timeBase);
    return out;
}

}  // namespace kx470::view
