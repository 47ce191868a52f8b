// SPDX-License-Identifier: GPL-3.0-or-later
#include "summary/SetMembers.h"

#include <filesystem>
#include <system_error>

#include "logfile/LogFolder.h"

namespace kx470::summary {
namespace {

bool EndsWith(std::string_view text, std::string_view end) {
    // The size test must come first, or the unsigned subtraction would wrap for a text shorter
    // than its ending.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool IsDigits(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    // The loop passes an empty text, so a name that ends in a bare dot is turned down here.
    return !text.empty();
}

}  // namespace

bool IsSettingsOrTemporaryName(std::string_view name) {
    if (name.size() > 1 && name.front() == '.' && EndsWith(name, ".part")) return true;
    if (EndsWith(name, ".kx470.json") || EndsWith(name, ".kx470.json.bad")) return true;
    // NAME.csv.kx470.json.bad.2, .bad.3, ...
    const std::size_t dot = name.rfind('.');
    // For a.csv.kx470.json.bad.2 the last dot leaves the number 2 and a front part that ends in
    // .kx470.json.bad.
    return dot != std::string_view::npos && IsDigits(name.substr(dot + 1)) &&
           EndsWith(name.substr(0, dot), ".kx470.json.bad");
}

std::vector<SetMember> MembersOf(const std::vector<std::string>& named) {
    namespace fs = std::filesystem;
    std::vector<SetMember> members;
    for (const std::string& path : named) {
        std::error_code ec;
        // With ec given, a path that does not exist yields false instead of throwing; it becomes a
        // file member, and its reading reports the failure. A named link to a folder counts as a
        // folder.
        if (fs::is_directory(fs::path(path), ec)) {
            const LogFolderListing listing = ListLogFolder(path);
            if (!listing.error.empty())
                members.push_back({path, true, path + ": cannot read the folder: " + listing.error});
            for (const std::string& name : listing.names) members.push_back({PathInFolder(path, name), false, {}});
        } else if (!IsSettingsOrTemporaryName(fs::path(path).filename().string())) {
            members.push_back({path, true, {}});
        }
    }
    return members;
}

}  // namespace kx470::summary
