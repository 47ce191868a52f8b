// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/StoredVerdict.h"

#include "measure/TimeBase.h"

namespace kx470::cli {

// Turns the result of a limit check into the pass or fail the database stores, either directly or
// through a returned callable that runs the check itself once it is given a file's columns and
// settings.
store::Verdict StoredVerdict(const measure::LimitCheck& check) {
    return check.Pass() ? store::Verdict::Pass : store::Verdict::Fail;
}

store::VerdictCheck StoredVerdictCheck(const ProfileLimits& limits) {
    return [limits = limits.limits, profileTimeBase = limits.timeBase](
               const LogColumns& columns, const measure::FileSettings& settings) -> std::optional<store::Verdict> {
        const measure::TimeBase timeBase = measure::ChooseTimeBase({}, profileTimeBase, settings.timeBase).timeBase;
        // The range 0 to columns.size() spans the whole file; this callable never returns an empty
        // optional.
        return StoredVerdict(measure::CheckLimits(columns, limits, 0, columns.size(), timeBase));
    };
}

}  // namespace kx470::cli
