// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Faults of the file writer for the length of a scope: a file system without unnamed files or
// without the rename flags, a link, rename or fsync that fails. And the ways the writer makes a
// file, each forced by such faults, for tables that run a case through every one of them.

#include <cerrno>
#include <vector>

#include "logfile/ReplacingFile.h"

namespace kx470::test {

class ScopedWriterFaults {
public:
    explicit ScopedWriterFaults(const FileWriterFaults& faults) { SetFileWriterFaultsForTests(faults); }
    ~ScopedWriterFaults() { SetFileWriterFaultsForTests({}); }
    ScopedWriterFaults(const ScopedWriterFaults&) = delete;
    ScopedWriterFaults& operator=(const ScopedWriterFaults&) = delete;
};

struct WriterMode {
    const char* name;
    FileWriterFaults faults;
};

// An unnamed file linked into place (ext4, tmpfs, xfs...); a hidden temporary file renamed with
// RENAME_NOREPLACE or RENAME_EXCHANGE; the same without those flags (vfat, exFAT), onto a
// placeholder.
inline std::vector<WriterMode> WriterModes() {
    FileWriterFaults named;
    named.unnamedFiles = EOPNOTSUPP;
    FileWriterFaults placeholder = named;
    placeholder.renameFlags = EINVAL;
    return {{"unnamed file", {}}, {"temporary name", named}, {"placeholder", placeholder}};
}

}  // namespace kx470::test
