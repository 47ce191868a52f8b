// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What tells one version of a file from another: the file a name points to (device and inode,
// so that an atomic replace, a new file renamed over the name, is seen even where size and time
// stay), its size and its modification time.

#include <cstdint>
#include <string>

namespace kx470::viewer {

struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;

    bool SameFile(const FileStamp& other) const { return device == other.device && inode == other.inode; }
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the file a name points to (through symbolic links); exists is false where there is none.
FileStamp StampOf(const std::string& name);

}  // namespace kx470::viewer
