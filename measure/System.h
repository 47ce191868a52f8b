// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What this folder asks of the operating system beyond the C++ standard library: the local
// time zone's offset at an instant, the user's data folder, and a rename that never replaces.
// The one file that differs between POSIX and Windows.

#include <cstdint>
#include <optional>
#include <string>

namespace kx470::measure {

// The local time zone's offset from UTC, in seconds east, in force at a second since the Unix
// epoch (daylight-saving time included). None when the system cannot say (an instant beyond
// what it handles).
std::optional<int> LocalOffsetSeconds(std::int64_t unixSeconds);

// Where this user's programs keep their data: $XDG_DATA_HOME when it is an absolute path,
// else ~/.local/share ($HOME); on Windows %LOCALAPPDATA%. Empty when none can be found.
std::string UserDataFolder();
// The environment variable UserDataFolder starts from, for messages: HOME (LOCALAPPDATA).
extern const char* const kUserDataVariable;

// Gives the file at `from` the name `to` in the same folder, unless `to` exists: 0 when done,
// else the system's error number (EEXIST when the name is taken, ENOENT when there is no file
// at `from`). Never replaces a file at `to`, even one that appears meanwhile, where the file
// system has hard links; on one without them `to` is looked for just before the rename.
int MoveWithoutReplacing(const std::string& from, const std::string& to);

}  // namespace kx470::measure
