// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// --profile for what goes into the database: the verdict of a profile's limits in a file's
// downloads row. Only in a build with the database (KX470_DATABASE).

#include "cli/ProfileLimits.h"
#include "measure/Excursions.h"
#include "store/FileStore.h"

namespace kx470::cli {

store::Verdict StoredVerdict(const measure::LimitCheck& check);

// The check of a file's records against limits, with the time base chosen as kx470-view
// chooses it: the profile's, else the file's settings', else 1 s a count. It holds a copy of
// the limits, so that it may outlive them (a store's thread may).
store::VerdictCheck StoredVerdictCheck(const ProfileLimits& limits);

}  // namespace kx470::cli
