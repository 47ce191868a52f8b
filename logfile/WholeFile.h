// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file's complete contents in memory, read in as few system calls as its type allows.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace kx470 {

struct WholeFile {
    std::unique_ptr<char[]> data;  // not NUL-terminated
    std::size_t size = 0;
    std::string failure;  // empty on success, else e.g. "cannot open: No such file or directory"
    int errorNumber = 0;  // the system's error number behind failure, when there is one

    std::string_view bytes() const { return {data.get(), size}; }
};

// Reads regular files and pipes (a pipe until its writer closes it). A directory, a device or
// more than maxBytes is a failure, as is any error of the system calls.
WholeFile ReadWholeFile(const std::string& path, std::size_t maxBytes);

}  // namespace kx470
