// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file that takes the place of its path only once it is complete. A regular file (or a
// missing one) is written as a new temporary file in the same folder, brought to stable
// storage and renamed over the path, so an earlier file of that name stays byte for byte as it
// was until the new one is whole, and a failure or an interruption leaves nothing behind.
// Anything else (a terminal, a pipe, /dev/null) is written in place. A symbolic link is
// followed: the file it names is replaced and the link stays a link.

#include <cstddef>
#include <string>
#include <string_view>

#include "logfile/FileError.h"

namespace kx470 {

class ReplacingFile {
public:
    // Opens path for a new content. mayReplace false makes an existing file (including one
    // that appears while this is open) an error instead of being replaced. Throws FileError
    // with FileStep::Create when nothing could be created, when another program holds the
    // file locked, or when the file exists and may not be written by this user.
    explicit ReplacingFile(std::string path, bool mayReplace = true);

    // Writes in place to a copy of an open descriptor, such as standard output; name is what
    // error messages call it.
    ReplacingFile(int descriptor, std::string name);

    // Removes the temporary file unless Commit succeeded.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Hands all of data to the system; a write that takes only part is asked again, so the
    // error carries the system's own reason (ENOSPC, EDQUOT, EFBIG...). Throws FileError.
    void Write(const char* data, std::size_t length);

    // Flushes the content to stable storage, renames it over the path and flushes the folder.
    // Throws FileError; on a failure before the rename the old file is untouched and the
    // temporary file removed.
    void Commit();

    const std::string& path() const { return m_path; }
    // Whether the content goes straight to the target (not a regular file).
    bool InPlace() const { return m_tempPath.empty(); }

private:
    void Discard() noexcept;

    std::string m_path;       // as the caller named it, for messages
    std::string m_finalPath;  // the file that is replaced (links followed)
    std::string m_tempPath;   // empty when writing in place
    int m_fd = -1;            // where the content goes
    int m_lockFd = -1;        // the existing target, locked while it is being replaced
    bool m_mayReplace = true;
    bool m_committed = false;
};

// Replaces the file at path with bytes, as one ReplacingFile: every file the user names (log
// files, pictures, reports) is written this way. Throws FileError; on a failure the earlier
// file is as it was and no temporary file is left.
void ReplaceFileWith(const std::string& path, std::string_view bytes);

}  // namespace kx470
