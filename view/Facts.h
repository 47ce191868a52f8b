// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the headless commands know of a file beyond its records, as the window knows it: the
// time base (--time-base, then the profile's, then the one kept for the file, then 1 s), the
// clock (--clock, else the one kept for the file), the inputs' names and limits (--profile), the
// marks kept for the file.

#include <string>
#include <variant>

#include "logfile/LogColumns.h"
#include "view/ViewOptions.h"
#include "viewer/Channels.h"

namespace kx470::view {

struct FactsError {
    int exitCode;  // 1 for a profile that is refused, 2 for a clock the file cannot have
    std::string message;
};

struct HeadlessFacts {
    viewer::FileFacts facts;  // its clock is of the columns given
    std::string warning;      // for stderr: settings kept for an earlier content of the file
};

// columns are the whole file read from input. The file's settings are looked for only where a
// settings file exists (hashing the file costs about two to three times reading it), and with
// timeBaseOnly (--check, which needs nothing else of them) only where neither --time-base nor
// the profile decides the time base.
std::variant<HeadlessFacts, FactsError> FactsFor(const MeasureOptions& options, const LogColumns& columns,
                                                 const std::string& input, bool timeBaseOnly = false);

}  // namespace kx470::view
