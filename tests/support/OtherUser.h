// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What another local user can do: where the suite runs as root (as CI does), a shell command
// run as `nobody` (uid and gid 65534, no groups) through setpriv, without any account being
// made.

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace kx470::test {

inline constexpr unsigned kNobody = 65534;

inline bool CanActAsAnotherUser() { return ::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) == 0; }

// Runs command with sh as nobody; true when it exited with 0.
inline bool RunAsNobody(const std::string& command) {
    const std::string line =
        "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups -- /bin/sh -c '" + command + "'";
    return std::system(line.c_str()) == 0;
}

}  // namespace kx470::test
