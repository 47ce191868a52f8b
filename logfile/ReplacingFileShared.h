// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the file writer's platform branches share: a path's folder and last component, the
// hidden temporary names a file has while it is written, the table of temporary files a signal
// or a console event removes, the faults a test gives, and the thread that hands written data to the disk early.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "logfile/ReplacingFile.h"

namespace kx470 {

// The folder of path ("." for a bare name) and its last component ("." when it ends in a
// separator). On Windows "\" separates as "/" does, and a drive ("C:", "C:\") is a folder.
std::string FolderOf(const std::string& path);
std::string LastComponentOf(const std::string& path);
// name in folder, with one separator between them.
std::string InFolder(const std::string& folder, const std::string& name);

// The letters of a temporary name's random part.
inline constexpr std::size_t kTemporarySuffixLength = 8;
// ".NAME.XXXXXXXX.part": hidden on POSIX systems (on Windows the file is also given the hidden
// attribute), so that a file dialog or a listing shows only finished files; NAME is cut after
// 200 bytes, at the start of a character, so that the whole stays within the system's limit.
std::string TemporaryName(const std::string& name, std::string_view suffix);
// A random suffix for TemporaryName.
std::string RandomTemporarySuffix();
// Whether name has the form TemporaryName gives.
bool IsTemporaryName(std::string_view name);
// How many random names are tried for a temporary file before the folder is given up on.
inline constexpr int kTemporaryAttempts = 100;
// A temporary file left by a process that was killed is removed once it has been left alone
// this long; one being written changes at every block.
inline constexpr int kStaleTemporarySeconds = 10 * 60;

// The errno value a test has the call fail with (SetFileWriterFaultsForTests), or 0.
int InjectedFault(int FileWriterFaults::*fault);

// The temporary files of the writers under way, for a signal handler or a console event to
// remove: a fixed table read without locks. place and name are what the platform removes a
// file by (a folder's descriptor and a name in it; on Windows 0 and the whole path).
inline constexpr std::size_t kMaxNotedName = 1023;
// The file's slot, or -1 when the name is too long or the table full (then only an ending
// by a signal misses it).
int NoteTemporary(std::intptr_t place, std::string_view name);
// Takes the file out of the table (slot -1 does nothing) and sets slot to -1.
void ForgetTemporary(int& slot);
// Calls remove for every file in the table. Does nothing a signal handler may not do.
void RemoveNotedTemporaries(void (*remove)(std::intptr_t place, const char* name));

// The content brought towards the disk while the writer goes on: what is written so far is
// handed to the disk's queue, which may take a while when the disk is busy, so it is done on a
// thread of its own. Errors show again, and count, when the writer flushes the file at the end.
class WriteOut {
public:
    // push(from, to) hands the bytes from `from` up to `to` to the disk.
    using Push = std::function<void(std::int64_t from, std::int64_t to)>;
    ~WriteOut() { Stop(); }

    // Asks for everything up to upTo; the first request starts the thread, with push.
    void Request(std::int64_t upTo, const Push& push);
    // Waits for a write-out under way; what is left is for the final flush.
    void Stop();

private:
    void Run(Push push);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::int64_t m_requested = 0;
    std::int64_t m_done = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace kx470
