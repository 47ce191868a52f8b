// SPDX-License-Identifier: GPL-3.0-or-later
// The file writer on Linux and other POSIX systems. Every call about the target's folder goes
// through a descriptor of it, so that a name is never looked up twice along a path that may
// have changed in between.
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "logfile/ReplacingFile.h"
#include "logfile/ReplacingFileShared.h"

namespace kx470 {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a chain of links

int Failed(int error) {
    errno = error;
    return -1;
}

// A signal's ending: the temporary files of the writers under way removed through their
// folders' descriptors, then the process ended as the signal would have ended it.
void RemoveTemporariesAndEnd(int signal) {
    const int saved = errno;
    RemoveNotedTemporaries(
        [](std::intptr_t folder, const char* name) { ::unlinkat(static_cast<int>(folder), name, 0); });
    // A shell sees 128 + n.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    errno = saved;
}

// ---- Folders ---------------------------------------------------------------------------------

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A file left by a writer that was killed (SIGKILL, a power cut): ours, regular, alone, with a
// temporary name, untouched for a while. Removed through the folder's descriptor; any error
// only leaves it.
void RemoveStaleTemporaries(int folder) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return;
    }
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryName(entry->d_name)) continue;
        struct stat st {};
        if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) continue;
        if (now - st.st_mtime <= kStaleTemporarySeconds) continue;
        ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(dir);
}

bool IsLockRefusal(int error) { return error == EWOULDBLOCK || error == EAGAIN; }

// Refuses (with EWOULDBLOCK) only a file that another program holds with an exclusive lock, as
// a writer does. Readers' shared locks do not stand in the way of an atomic replace: they keep
// reading the old file, which the rename leaves whole. A lock that cannot be taken for another
// reason (a mount without lock support) does not stand in the way either. Returns an errno
// value, 0 when the file may be written.
int CheckNoWriterHolds(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || !IsLockRefusal(errno)) return 0;
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0 || !IsLockRefusal(errno)) return 0;
    return EWOULDBLOCK;
}

bool CannotDo(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// A rename that never replaces (exchange false) or that swaps the two names (exchange true);
// EINVAL where the file system has neither.
int RenameWithFlag(int folder, const std::string& from, const std::string& to, bool exchange) {
    if (const int fault = InjectedFault(&FileWriterFaults::renameFlags)) return Failed(fault);
#if defined(RENAME_NOREPLACE) && defined(RENAME_EXCHANGE)
    return ::renameat2(folder, from.c_str(), folder, to.c_str(), exchange ? RENAME_EXCHANGE : RENAME_NOREPLACE);
#else
    (void)folder, (void)from, (void)to, (void)exchange;
    return Failed(EINVAL);
#endif
}

}  // namespace

struct ReplacingFile::State {
    enum class Kind { Descriptor, UserName, NewName };

    ~State() { Discard(); }

    void Discard() noexcept;
    void OpenFolder(const std::string& path);
    void CreateContent(const std::string& stem);
    // Give the synced content its name: 0, or an errno value.
    int NameNew(const std::string& name);
    int ReplaceExisting(const std::string& name);
    bool UndoNaming();
    void FollowToTarget();

    Kind kind = Kind::UserName;
    std::string path;  // for messages; NewName: the folder and the name
    bool mayReplace = true;
    int fd = -1;  // where the content goes

    int folder = -1;  // the target's folder
    std::string folderPath;
    std::string name;  // UserName: the name that is replaced, links followed
    NewFileIn newFile;
    bool existed = false;      // UserName: a regular file stood at name
    bool throughLink = false;  // UserName: the name the user gave is a link
    struct stat target {};
    int lockFd = -1;  // the file replaced, locked while it is being replaced

    bool unnamed = false;   // the content is an unnamed file (O_TMPFILE) until it is linked
    std::string temporary;  // the content's temporary name in folder, if it has one
    int slot = -1;          // its place in the table a signal removes temporary files by
    off_t written = 0;
    WriteOut writeOut;

    // How the file got its name, for undoing it when the folder cannot be synced.
    enum class Named { No, New, Swapped, Renamed } named = Named::No;
    std::string finalName;
    struct stat content {};
    bool committed = false;
};

namespace {

void SetTemporary(ReplacingFile::State& s, std::string name) {
    s.temporary = std::move(name);
    s.slot = NoteTemporary(s.folder, s.temporary);
}

void DropTemporary(ReplacingFile::State& s) {
    ForgetTemporary(s.slot);
    s.temporary.clear();
}

// The unnamed file's own name in /proc, which linkat turns into a name in the folder.
std::string ProcName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

int LinkUnnamed(const ReplacingFile::State& s, const std::string& name) {
    return ::linkat(AT_FDCWD, ProcName(s.fd).c_str(), s.folder, name.c_str(), AT_SYMLINK_FOLLOW);
}

}  // namespace

void ReplacingFile::State::Discard() noexcept {
    writeOut.Stop();
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (!temporary.empty()) ::unlinkat(folder, temporary.c_str(), 0);
    DropTemporary(*this);
    if (lockFd >= 0) ::close(lockFd);
    lockFd = -1;
    if (folder >= 0) ::close(folder);
    folder = -1;
}

void ReplacingFile::State::OpenFolder(const std::string& folderName) {
    if (folder >= 0) ::close(folder);
    folderPath = folderName;
    folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) throw FileError(path, FileStep::Create, errno);
}

// Follows symbolic links of this user or of root from name to what they name, which must be a
// regular file or nothing; never opens anything on the way.
void ReplacingFile::State::FollowToTarget() {
    for (int hops = 0;; ++hops) {
        if (hops == kMaxLinks) throw FileError(path, FileStep::Create, ELOOP);
        if (::fstatat(folder, name.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) return;
            throw FileError(path, FileStep::Create, errno);
        }
        if (S_ISREG(target.st_mode)) {
            existed = true;
            return;
        }
        if (!S_ISLNK(target.st_mode)) {
            throw FileError(path, FileStep::Create, S_ISDIR(target.st_mode) ? EISDIR : EINVAL, "is not a regular file");
        }
        if (target.st_uid != ::geteuid() && target.st_uid != 0) {
            throw FileError(
                path, FileStep::Create, EPERM,
                "is a symbolic link of another user (uid " + std::to_string(target.st_uid) + "), not followed");
        }
        throughLink = true;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlinkat(folder, name.c_str(), buffer, sizeof buffer - 1);
        if (n < 0) throw FileError(path, FileStep::Create, errno);
        const std::string link(buffer, static_cast<std::size_t>(n));
        const std::string next = link.front() == '/' ? link : InFolder(folderPath, link);
        OpenFolder(FolderOf(next));
        name = LastComponentOf(next);
    }
}

// The content's file in the folder: unnamed where the file system has such files, else under
// a hidden temporary name.
void ReplacingFile::State::CreateContent(const std::string& stem) {
    RemoveStaleTemporaries(folder);
#if defined(O_TMPFILE)
    static const bool haveProc = ::access("/proc/self/fd", X_OK) == 0;
    if (haveProc) {
        const int fault = InjectedFault(&FileWriterFaults::unnamedFiles);
        // 0666 lets the process's umask (and a default ACL) decide, as for any new file.
        fd = fault ? Failed(fault) : ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            unnamed = true;
            return;
        }
        // A file system without unnamed files (vfat, exFAT, some network file systems) says so
        // in one of these ways; anything else is the folder's own trouble.
        if (!CannotDo(errno) && errno != EISDIR) throw FileError(path, FileStep::Create, errno);
    }
#endif
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        const std::string candidate = TemporaryName(stem, RandomTemporarySuffix());
        fd = ::openat(folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) {
            SetTemporary(*this, candidate);
            return;
        }
        if (errno != EEXIST) throw FileError(path, FileStep::Create, errno);
    }
    throw FileError(path, FileStep::Create, EEXIST);
}

// Names the content without replacing anything: EEXIST when the name is taken.
int ReplacingFile::State::NameNew(const std::string& newName) {
    if (const int fault = InjectedFault(&FileWriterFaults::naming)) return fault;
    if (unnamed && temporary.empty()) {
        if (LinkUnnamed(*this, newName) != 0) return errno;
    } else if (RenameWithFlag(folder, temporary, newName, /*exchange=*/false) == 0) {
        DropTemporary(*this);
    } else if (!CannotDo(errno)) {
        return errno;
    } else {
        // Neither a rename that keeps a name nor hard links: the name is taken first with a
        // placeholder that only this writer can have made, which the rename then replaces.
        const int placeholder =
            ::openat(folder, newName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (placeholder < 0) return errno;
        ::close(placeholder);
        if (::renameat(folder, temporary.c_str(), folder, newName.c_str()) != 0) {
            const int error = errno;
            ::unlinkat(folder, newName.c_str(), 0);
            return error;
        }
        DropTemporary(*this);
    }
    named = Named::New;
    finalName = newName;
    return 0;
}

// Puts the content in the place of the file at name: swapped with it where the file system can,
// so that the earlier file is still at hand until the folder is synced.
int ReplacingFile::State::ReplaceExisting(const std::string& existing) {
    if (const int fault = InjectedFault(&FileWriterFaults::naming)) return fault;
    if (temporary.empty()) {
        // An unnamed file needs a name to be renamed by.
        int attempt = 0;
        for (;; ++attempt) {
            const std::string candidate = TemporaryName(existing, RandomTemporarySuffix());
            if (LinkUnnamed(*this, candidate) == 0) {
                SetTemporary(*this, candidate);
                break;
            }
            if (errno != EEXIST || attempt == kTemporaryAttempts) return errno;
        }
    }
    finalName = existing;
    if (RenameWithFlag(folder, temporary, existing, /*exchange=*/true) == 0) {
        named = Named::Swapped;  // the earlier file is now at the temporary name
        return 0;
    }
    if (!CannotDo(errno) && errno != ENOENT) return errno;
    if (::renameat(folder, temporary.c_str(), folder, existing.c_str()) != 0) return errno;
    DropTemporary(*this);
    named = Named::Renamed;
    return 0;
}

// The folder could not be synced: the earlier file back at its name, a new one taken away.
// Returns false where that cannot be done (a plain rename replaced the earlier file).
bool ReplacingFile::State::UndoNaming() {
    switch (named) {
        case Named::No: return true;
        case Named::New: {
            struct stat st {};
            if (::fstatat(folder, finalName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(st, content))
                ::unlinkat(folder, finalName.c_str(), 0);
            return true;
        }
        case Named::Swapped: {
            // Swapped back, the temporary name holds the new content again, which goes.
            if (RenameWithFlag(folder, temporary, finalName, /*exchange=*/true) == 0) return true;
            // Else the earlier file is kept whatever happens: never removed as a temporary file.
            const bool back = ::renameat(folder, temporary.c_str(), folder, finalName.c_str()) == 0;
            DropTemporary(*this);
            return back;
        }
        case Named::Renamed: return false;
    }
    return false;
}

namespace {
void CommitContent(ReplacingFile::State& s);
}  // namespace

ReplacingFile::ReplacingFile(std::string path, bool mayReplace) : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.path = std::move(path);
    s.mayReplace = mayReplace;
    if (s.path.empty()) throw FileError(s.path, FileStep::Create, ENOENT);

    // The file standard output goes to takes the bytes as they come.
    if (NamesStandardOutput(s.path)) {
        s.kind = State::Kind::Descriptor;
        s.fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        if (s.fd < 0) throw FileError(s.path, FileStep::Create, errno);
        return;
    }

    s.OpenFolder(FolderOf(s.path));
    s.name = LastComponentOf(s.path);
    s.FollowToTarget();
    // A link, even one to nothing, counts as an existing name for a writer that may not replace.
    if ((s.existed || s.throughLink) && !mayReplace) throw FileError(s.path, FileStep::Create, EEXIST);
    if (s.existed) {
        // Opened for writing, though never written through: a file this user may not write is
        // not replaced behind its back, and the lock tells another writer from a free file.
        // O_NOFOLLOW and O_NONBLOCK: what was a regular file a moment ago may not be any more.
        s.lockFd = ::openat(s.folder, s.name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (s.lockFd < 0 && errno == ELOOP) throw FileError(s.path, FileStep::Create, EINVAL, "is not a regular file");
        if (s.lockFd < 0) throw FileError(s.path, FileStep::Create, errno);
        if (::fstat(s.lockFd, &s.target) != 0 || !S_ISREG(s.target.st_mode))
            throw FileError(s.path, FileStep::Create, EINVAL, "is not a regular file");
        if (const int error = CheckNoWriterHolds(s.lockFd)) throw FileError(s.path, FileStep::Create, error);
    }

    s.CreateContent(s.name);
    if (s.existed) {
        // The new file keeps the owner and permissions of the one it replaces, as far as this
        // user may give them.
        if (s.target.st_uid != ::geteuid() || s.target.st_gid != ::getegid()) {
            (void)::fchown(s.fd, s.target.st_uid, s.target.st_gid);
        }
        if (::fchmod(s.fd, s.target.st_mode & 07777) != 0) throw FileError(s.path, FileStep::Create, errno);
    }
}

ReplacingFile::ReplacingFile(NewFileIn target) : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.kind = State::Kind::NewName;
    s.mayReplace = false;
    s.newFile = std::move(target);
    const std::string first = s.newFile.name(1);
    s.path = InFolder(s.newFile.folder, first);
    s.OpenFolder(s.newFile.folder);
    s.CreateContent(first);
}

ReplacingFile::ReplacingFile(int descriptor, std::string name) : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.kind = State::Kind::Descriptor;
    s.path = std::move(name);
    s.fd = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (s.fd < 0) throw FileError(s.path, FileStep::Create, errno);
}

ReplacingFile::~ReplacingFile() = default;

const std::string& ReplacingFile::path() const { return m_state->path; }

bool ReplacingFile::InPlace() const { return m_state->kind == State::Kind::Descriptor; }

void ReplacingFile::Write(const char* data, std::size_t length) {
    State& s = *m_state;
    int emptyWrites = 0;
    while (length > 0) {
        const ssize_t written = ::write(s.fd, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw FileError(s.path, FileStep::Write, errno);
        }
        if (written == 0) {
            // Only a broken file system takes nothing without an error; do not spin on it.
            if (++emptyWrites == 3) throw FileError(s.path, FileStep::Write, EIO);
            continue;
        }
        // A short write is asked again for the rest: the second call either takes it or
        // reports the real cause.
        data += written;
        length -= static_cast<std::size_t>(written);
        s.written += written;
    }
}

void ReplacingFile::StartWriteOut() {
    State& s = *m_state;
#if defined(SYNC_FILE_RANGE_WRITE)
    if (s.kind == State::Kind::Descriptor || s.fd < 0) return;
    const int fd = s.fd;
    s.writeOut.Request(s.written, [fd](std::int64_t from, std::int64_t to) {
        (void)::sync_file_range(fd, from, to - from, SYNC_FILE_RANGE_WRITE);
    });
#else
    (void)s;
#endif
}

void ReplacingFile::Commit() {
    State& s = *m_state;
    if (s.committed || s.fd < 0) throw FileError(s.path, FileStep::Write, EBADF);
    try {
        CommitContent(s);
    } catch (const FileError&) {
        s.Discard();  // a failure leaves no temporary file, also while the writer is still held
        throw;
    }
}

namespace {

void CommitContent(ReplacingFile::State& s) {
    s.writeOut.Stop();
    if (s.kind == ReplacingFile::State::Kind::Descriptor) {
        // Standard output is not synced: a pipe or a terminal cannot be, and a file it was sent
        // to is the shell's to look after.
        const int fd = s.fd;
        s.fd = -1;
        if (::close(fd) != 0) throw FileError(s.path, FileStep::Flush, errno);
        s.committed = true;
        return;
    }

    // The saved file is what allows the logger's storage to be erased, so it must be on stable
    // storage before it is reported as written; a sync that fails, for whatever reason, fails
    // the write.
    if (const int fault = InjectedFault(&FileWriterFaults::syncFile); fault || ::fsync(s.fd) != 0)
        throw FileError(s.path, FileStep::Flush, fault ? fault : errno);
    if (::fstat(s.fd, &s.content) != 0) throw FileError(s.path, FileStep::Flush, errno);

    // A folder renamed or removed meanwhile: the file would not appear where it was asked for.
    struct stat now {};
    struct stat held {};
    if (::stat(s.folderPath.c_str(), &now) != 0 || ::fstat(s.folder, &held) != 0 || !SameFile(now, held)) {
        throw FileError(s.path, FileStep::Replace, ENOENT,
                        "the folder " + s.folderPath + " was moved or removed while the file was written");
    }

    if (s.kind == ReplacingFile::State::Kind::UserName) {
        // Only a regular file is replaced, also one that appeared meanwhile.
        const auto replace = [&] {
            struct stat st {};
            if (::fstatat(s.folder, s.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode))
                throw FileError(s.path, FileStep::Replace, EINVAL, "is not a regular file");
            return s.ReplaceExisting(s.name);
        };
        int error = s.existed && s.mayReplace ? replace() : s.NameNew(s.name);
        if (error == EEXIST && s.mayReplace) error = replace();
        if (error != 0) throw FileError(s.path, FileStep::Replace, error);
    } else {
        int error = EEXIST;
        for (int n = 1; n <= s.newFile.names && error == EEXIST; ++n) {
            const std::string candidate = s.newFile.name(n);
            error = s.NameNew(candidate);
            if (error == 0) s.path = InFolder(s.newFile.folder, candidate);
        }
        if (error == EEXIST) throw FileError(s.path, FileStep::Replace, EEXIST, "no free name in " + s.newFile.folder);
        if (error != 0) throw FileError(s.path, FileStep::Replace, error);
    }

    // The name itself must reach the disk too, or a power cut could bring the old file back.
    if (const int fault = InjectedFault(&FileWriterFaults::syncFolder); fault || ::fsync(s.folder) != 0) {
        const int error = fault ? fault : errno;
        s.UndoNaming();
        throw FileError(s.path, FileStep::Flush, error);
    }
    if (s.named == ReplacingFile::State::Named::Swapped) {
        ::unlinkat(s.folder, s.temporary.c_str(), 0);  // the earlier file
        DropTemporary(s);
    }
    s.committed = true;
    const int fd = s.fd;
    s.fd = -1;
    const bool closed = ::close(fd) == 0;
    const int closeError = errno;
    s.Discard();
    if (!closed) throw FileError(s.path, FileStep::Flush, closeError);
}

}  // namespace

bool NamesStandardOutput(const std::string& path) {
    struct stat named {};
    struct stat out {};
    return !path.empty() && ::stat(path.c_str(), &named) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
           SameFile(named, out);
}

void RemoveTemporaryFilesOnTerminationSignals() {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old {};
        ::sigaction(signal, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue;  // as nohup leaves SIGHUP: it stays ignored
        struct sigaction action {};
        action.sa_handler = RemoveTemporariesAndEnd;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace kx470
