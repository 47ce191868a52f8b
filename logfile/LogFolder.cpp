// SPDX-License-Identifier: GPL-3.0-or-later
#include "logfile/LogFolder.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace kx470 {
namespace {

// Lists a folder's log files in one walk over its directory entries. The name is tested before the
// entry's type is asked for, so other files cost no status call. Directory order is unspecified,
// hence the sort at the end.
bool IsLogFileName(std::string_view name) {
    constexpr std::string_view kCsv = ".csv";
    if (name.empty() || name.front() == '.') return false;  // hidden, and the temporary .NAME.part files
    return name.size() > kCsv.size() && name.substr(name.size() - kCsv.size()) == kCsv;
}

}  // namespace

LogFolderListing ListLogFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    LogFolderListing listing;
    std::error_code ec;
    fs::directory_iterator it(fs::path(folder), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!IsLogFileName(name)) continue;
        // The entry itself, not what a link points to.
        std::error_code statusError;
        // An entry whose status cannot be read, such as one deleted since the walk reached it, is
        // skipped without failing the listing.
        if (!fs::is_regular_file(it->symlink_status(statusError)) || statusError) continue;
        listing.names.push_back(std::move(name));
    }
    // Set when the folder could not be opened or a later step failed; names already gathered are
    // dropped, so a partial list never passes for a whole one.
    if (ec) {
        listing.names.clear();
        listing.error = ec.message();
        return listing;
    }
    std::sort(listing.names.begin(), listing.names.end());
    return listing;
}

std::string PathInFolder(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace kx470
