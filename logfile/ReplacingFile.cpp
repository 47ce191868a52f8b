// SPDX-License-Identifier: GPL-3.0-or-later
#include "logfile/ReplacingFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx470 {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a chain of links

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows a chain of symbolic links to the name that is not a link (which need not exist).
// Returns an errno value, 0 on success.
int FollowLinks(const std::string& path, std::string& resolved) {
    resolved = path;
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        struct stat st {};
        if (::lstat(resolved.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(st.st_mode)) return 0;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(resolved.c_str(), target, sizeof target - 1);
        if (n < 0) return errno;
        target[n] = '\0';
        resolved = target[0] == '/' ? std::string(target) : DirectoryOf(resolved) + "/" + target;
    }
    return ELOOP;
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

// A name in the target's folder that nothing else uses; hidden, so that a file dialog or a
// listing shows only the finished file.
int CreateTemporary(const std::string& finalPath, std::string& tempPath) {
    std::random_device seed;
    std::mt19937 random(seed());
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Long names are cut so that the temporary name stays within the system's limit.
    const std::string stem = "." + NameOf(finalPath).substr(0, 200) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(8, 'x');
        for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
        tempPath = DirectoryOf(finalPath) + "/" + stem + suffix + ".part";
        // 0666 lets the process's umask (and a default ACL) decide, as for any new file.
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

ReplacingFile::ReplacingFile(std::string path, bool mayReplace) : m_path(std::move(path)), m_mayReplace(mayReplace) {
    if (m_path.empty()) throw FileError(m_path, FileStep::Create, ENOENT);

    struct stat target {};
    const bool exists = ::stat(m_path.c_str(), &target) == 0;
    if (!exists && errno != ENOENT) throw FileError(m_path, FileStep::Create, errno);

    if (exists && !S_ISREG(target.st_mode)) {
        // A device, a pipe or a terminal cannot be replaced; it takes the bytes as they come.
        m_fd = ::open(m_path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0) throw FileError(m_path, FileStep::Create, errno);
        if (const int error = CheckNoWriterHolds(m_fd)) {
            ::close(m_fd);
            m_fd = -1;
            throw FileError(m_path, FileStep::Create, error);
        }
        return;
    }

    if (const int error = FollowLinks(m_path, m_finalPath)) throw FileError(m_path, FileStep::Create, error);
    if (exists) {
        if (!mayReplace) throw FileError(m_path, FileStep::Create, EEXIST);
        // Opened for writing, though never written through: a file this user may not write
        // is not replaced behind its back, and the lock tells another writer from a free file.
        m_lockFd = ::open(m_finalPath.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (m_lockFd < 0) throw FileError(m_path, FileStep::Create, errno);
        if (const int error = CheckNoWriterHolds(m_lockFd)) {
            Discard();
            throw FileError(m_path, FileStep::Create, error);
        }
    }

    m_fd = CreateTemporary(m_finalPath, m_tempPath);
    if (m_fd < 0) {
        const int error = errno;
        m_tempPath.clear();
        Discard();
        throw FileError(m_path, FileStep::Create, error);
    }
    if (exists) {
        // The new file keeps the owner and permissions of the one it replaces, as far as this
        // user may give them.
        if (target.st_uid != ::geteuid() || target.st_gid != ::getegid()) {
            (void)::fchown(m_fd, target.st_uid, target.st_gid);
        }
        if (::fchmod(m_fd, target.st_mode & 07777) != 0) {
            const int error = errno;
            Discard();
            throw FileError(m_path, FileStep::Create, error);
        }
    }
}

ReplacingFile::ReplacingFile(int descriptor, std::string name) : m_path(std::move(name)) {
    m_fd = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (m_fd < 0) throw FileError(m_path, FileStep::Create, errno);
}

ReplacingFile::~ReplacingFile() {
    if (!m_committed) Discard();
}

void ReplacingFile::Discard() noexcept {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_tempPath.empty()) ::unlink(m_tempPath.c_str());
    m_tempPath.clear();
    if (m_lockFd >= 0) ::close(m_lockFd);
    m_lockFd = -1;
}

void ReplacingFile::Write(const char* data, std::size_t length) {
    int emptyWrites = 0;
    while (length > 0) {
        const ssize_t written = ::write(m_fd, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw FileError(m_path, FileStep::Write, errno);
        }
        if (written == 0) {
            // Only a broken file system takes nothing without an error; do not spin on it.
            if (++emptyWrites == 3) throw FileError(m_path, FileStep::Write, EIO);
            continue;
        }
        // A short write is asked again for the rest: the second call either takes it or
        // reports the real cause.
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

void ReplacingFile::Commit() {
    if (m_committed || m_fd < 0) throw FileError(m_path, FileStep::Write, EBADF);
    // The saved file is what allows the logger's storage to be erased, so it must be on
    // stable storage before it is reported as written. A pipe or a terminal cannot be synced.
    if (::fsync(m_fd) != 0 && !(errno == EINVAL && InPlace())) throw FileError(m_path, FileStep::Flush, errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) throw FileError(m_path, FileStep::Flush, errno);
    if (InPlace()) {
        m_committed = true;
        return;
    }

    int renamed;
    if (m_mayReplace) {
        renamed = ::rename(m_tempPath.c_str(), m_finalPath.c_str());
    } else {
        // Linking fails when the name exists, so a file that appeared meanwhile is kept.
        renamed = ::link(m_tempPath.c_str(), m_finalPath.c_str());
        if (renamed != 0 && (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS)) {
            // A file system without hard links: check, then rename (the gap is short).
            struct stat st {};
            if (::lstat(m_finalPath.c_str(), &st) == 0) {
                errno = EEXIST;
            } else {
                renamed = ::rename(m_tempPath.c_str(), m_finalPath.c_str());
            }
        } else if (renamed == 0) {
            ::unlink(m_tempPath.c_str());
        }
    }
    if (renamed != 0) throw FileError(m_path, FileStep::Replace, errno);
    m_tempPath.clear();
    m_committed = true;
    if (m_lockFd >= 0) ::close(m_lockFd);
    m_lockFd = -1;

    // The rename itself must reach the disk too, or a power cut could bring the old file back.
    const int dir = ::open(DirectoryOf(m_finalPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) throw FileError(m_path, FileStep::Flush, errno);
    const bool synced = ::fsync(dir) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(dir);
    if (!synced) throw FileError(m_path, FileStep::Flush, error);
}

void ReplaceFileWith(const std::string& path, std::string_view bytes) {
    ReplacingFile file(path);
    file.Write(bytes.data(), bytes.size());
    file.Commit();
}

}  // namespace kx470
