// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a download came from (its port and plug-in time), as the store names it: the one in
// measure/, which the summary of a folder reads from the same file names.

#include "measure/DownloadOrigin.h"

namespace kx470::store {

using measure::DownloadOrigin;
using measure::OriginOfName;

}  // namespace kx470::store
