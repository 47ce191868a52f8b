// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/StatusTexts.h"

namespace kx470 {

const char kTextConnectFailed[] = "Failed to connect to device";
const char kTextCountFailed[] = "Failed to read record count";
const char kTextBlockFailed[] = "Failed to read data from device";
const char kTextFileCreationFailed[] = "File Creation Failed";
// The wording users have always seen, spelling included.
const char kTextNotSaved[] = "Data has not been downloade and saved";
const char kTextResetDone[] = "Data storage has been reset";
const char kTextResetFailed[] = "Failed to reset data storage";

std::string RecordsWrittenText(int count) { return std::to_string(count) + " Records Written"; }

const char* DownloadFailureText(DownloadOutcome outcome) {
    switch (outcome) {
        case DownloadOutcome::ConnectFailed: return kTextConnectFailed;
        case DownloadOutcome::CountFailed: return kTextCountFailed;
        case DownloadOutcome::BlockFailed: return kTextBlockFailed;
        // Only the command line tool stops a download (on a signal); it says so itself.
        case DownloadOutcome::Stopped: return "Download stopped";
        case DownloadOutcome::Success: break;
    }
    return "";
}

}  // namespace kx470
