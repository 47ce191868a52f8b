// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The log files of a folder, as every program that takes a folder of downloads lists them
// (kx470-cli import, summary): its regular files named *.csv, in the order of their names.
// Hidden files (the temporary .NAME.XXXXXXXX.part files among them), settings files
// NAME.csv.kx470.json and the .bad files kept beside them are not log files; subfolders are
// not looked into, and a symbolic link is passed over, wherever it points: a folder that
// others can write to must not lead a reader elsewhere.

#include <string>
#include <vector>

namespace kx470 {

struct LogFolderListing {
    std::vector<std::string> names;  // the files' names alone, sorted byte by byte
    // Empty when the folder was read; otherwise the system's reason ("No such file or
    // directory"), and names is empty.
    std::string error;
};

LogFolderListing ListLogFolder(const std::string& folder);

// The path of a name in folder, with one "/" between them.
std::string PathInFolder(const std::string& folder, const std::string& name);

}  // namespace kx470
