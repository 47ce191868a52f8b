// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The files a summary is made of, from the files and folders a user named: each file named,
// and each log file of each folder named, as ListLogFolder lists it (its regular *.csv files,
// one level deep, no symbolic links). A folder that cannot be read is a member of its own, with
// the reason, so that it has its row. A file's settings (NAME.csv.kx470.json, its .bad files)
// and temporary files (.NAME.part) are no members even where they are named, as a shell's "*"
// names them.

#include <string>
#include <string_view>
#include <vector>

namespace kx470::summary {

struct SetMember {
    std::string path;
    // A file named is read through a symbolic link; a file met in a folder is not.
    bool followLink = true;
    // A folder that could not be read: why, as its row says it ("DIR: cannot read the folder:
    // Permission denied"); empty for a file to read.
    std::string error;
};

// In the order named; a folder's files in the order of their names.
std::vector<SetMember> MembersOf(const std::vector<std::string>& named);

// Whether a name (without its folder) is a file's settings or a temporary file, never a log file.
bool IsSettingsOrTemporaryName(std::string_view name);

}  // namespace kx470::summary
