// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The words the user reads after each command, shared by the window and the command line so
// both report a download the same way.

#include <string>

#include "download/DownloadProcedure.h"

namespace kx470 {

extern const char kTextConnectFailed[];
extern const char kTextCountFailed[];
extern const char kTextBlockFailed[];
extern const char kTextFileCreationFailed[];
extern const char kTextNotSaved[];
extern const char kTextResetDone[];
extern const char kTextResetFailed[];

// "N Records Written"
std::string RecordsWrittenText(int count);

// The text for a download that did not succeed; empty for success.
const char* DownloadFailureText(DownloadOutcome outcome);

}  // namespace kx470
