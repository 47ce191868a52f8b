// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one file writer: a file that comes into being, or takes the place of an earlier one, only
// once it is complete and on stable storage. An earlier file of that name stays byte for byte as
// it was until then, and a failure or an interruption leaves nothing behind.
//
// What may stand at the name:
// - A name the user gave: a missing name or a regular file, which is replaced. A path that
//   names the file standard output goes to (/dev/stdout, /proc/self/fd/1, the file it was sent
//   to) writes to standard output. Anything else (a pipe, a device, a folder) is refused as
//   "not a regular file", without being opened. A symbolic link is followed (the file it names
//   is replaced and the link stays a link) only when it belongs to this user or to root; one of
//   another user is refused, so that nobody can send a file where its writer did not mean it.
// - A name the program makes itself (NewFileIn): nothing. Whatever stands there, a link, a pipe,
//   a device, a folder or a file, is never followed, opened or replaced: the next name is taken.
//
// The content is written into an unnamed file in the target's folder where the file system has
// them, else into a hidden temporary file beside it, and named in one step once it is synced.
// Every call about the folder goes through a descriptor of the folder taken at the start, so a
// folder renamed meanwhile is noticed and its temporary file removed all the same.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "logfile/FileError.h"

namespace kx470 {

// A new file in folder under the first free one of name(1) ... name(names).
struct NewFileIn {
    std::string folder;
    std::function<std::string(int n)> name;
    int names = 99;
};

class ReplacingFile {
public:
    // Opens path, a name the user gave, for a new content. mayReplace false makes an existing
    // file (including one that appears while this is open) an error, EEXIST, instead of being
    // replaced. Throws FileError with FileStep::Create when nothing could be created, when the
    // name is refused, when another program holds the file locked, or when the file exists and
    // may not be written by this user.
    explicit ReplacingFile(std::string path, bool mayReplace = true);

    // A file under a name the program makes; path() is the name it got, once committed. Throws
    // FileError with FileStep::Create when the folder cannot take a file.
    explicit ReplacingFile(NewFileIn target);

    // Writes in place to a copy of an open descriptor, such as standard output, which is never
    // synced; name is what error messages call it.
    ReplacingFile(int descriptor, std::string name);

    // Removes the temporary file unless Commit succeeded.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Hands all of data to the system; a write that takes only part is asked again, so the
    // error carries the system's own reason (ENOSPC, EDQUOT, EFBIG...). Throws FileError.
    void Write(const char* data, std::size_t length);

    // Starts bringing what is written so far to the disk, on a thread of its own, and returns at
    // once: Commit then has only the rest to wait for. Nothing for standard output.
    void StartWriteOut();

    // Flushes the content to stable storage, gives it its name and flushes the folder. Throws
    // FileError; on any failure an earlier file is as it was, the temporary file is removed and
    // a file that was to be new does not appear.
    void Commit();

    // The name as the caller gave it, or for NewFileIn the folder and the name the file got (the
    // first name until Commit).
    const std::string& path() const;
    // Whether the content goes straight to an open descriptor (standard output).
    bool InPlace() const;

    // The platform's writer (ReplacingFilePosix.cpp, ReplacingFileWindows.cpp).
    struct State;

private:
    std::unique_ptr<State> m_state;
};

// Replaces the file at path with bytes, as one ReplacingFile: every file the user names (log
// files, pictures, reports) is written this way. Throws FileError; on a failure the earlier
// file is as it was and no temporary file is left.
void ReplaceFileWith(const std::string& path, std::string_view bytes);

// Whether path names the file standard output goes to (/dev/stdout, /proc/self/fd/1, the file
// it was sent to), which a ReplacingFile of that path writes to in place.
bool NamesStandardOutput(const std::string& path);

// Has SIGTERM, SIGINT and SIGHUP (on Windows the console's events: Ctrl+C, Ctrl+Break, closing
// the console, logging off, shutting down) remove the temporary files of the writers under way
// before they end the process as they would have, for a program that does not stop its writers
// on a signal itself.
void RemoveTemporaryFilesOnTerminationSignals();

// Faults a test can give every writer, as a disk or a file system would: each an errno value
// that the call then fails with, 0 for none.
struct FileWriterFaults {
    int unnamedFiles = 0;  // creating an unnamed file (EOPNOTSUPP: a file system without them)
    int renameFlags = 0;   // a rename that must not replace, or that swaps (EINVAL: vfat, exFAT)
    int naming = 0;        // the link or rename that gives the finished file its name (MoveFileExW)
    int syncFile = 0;      // the file's fsync (FlushFileBuffers)
    int syncFolder = 0;    // the folder's fsync (none on Windows)
    int attributes = 0;    // Windows: clearing the temporary file's hidden attribute before the move
};
void SetFileWriterFaultsForTests(const FileWriterFaults& faults);

}  // namespace kx470
