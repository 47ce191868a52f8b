// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/VirtualSource.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "logfile/Descriptor.h"
#include "logfile/FileError.h"
#include "logger/ProtocolConstants.h"

#if defined(_WIN32)
#include "logfile/WindowsFiles.h"
#endif

namespace kx470::cli {

namespace {
// Loads a file of raw records into memory. The descriptor is opened first and all checks are made
// on it rather than on the path, so the file checked is the file read. Kind, size and record count
// are settled before the buffer is allocated, and each failure returns a LoadError with a message
// instead of throwing.
constexpr std::uintmax_t kMaxRecords = kMaxRecordCount;

std::string CannotRead(const std::string& path, int error) {
    return "cannot read " + path + ": " + SystemErrorText(error);
}

// Only a regular file has a size that means anything: a directory reports a huge one, a device
// such as /dev/zero none at all.
const char* NotRegularKind(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISFIFO(mode)) return "a pipe";
#if defined(S_ISSOCK)
    if (S_ISSOCK(mode)) return "a socket";
#endif
    return "not a regular file";
}

}  // namespace

std::variant<std::vector<LogRecord>, LoadError> LoadRawRecords(const std::string& path) {
    // Non-blocking, so that a pipe or FIFO with no writer is refused instead of waited on.
#if defined(_WIN32)
    // A folder cannot be opened there at all.
    const Descriptor file(OpenToRead(path));
    if (file.get() < 0 && errno == EISDIR) {
        return LoadError{"cannot read " + path + ": a directory, not a file of raw 64-byte records"};
    }
#else
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
#endif
    if (file.get() < 0) return LoadError{CannotRead(path, errno)};
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return LoadError{CannotRead(path, errno)};
    if (!S_ISREG(info.st_mode)) {
        return LoadError{"cannot read " + path + ": " + NotRegularKind(info.st_mode) +
                         ", not a file of raw 64-byte records"};
    }
    const auto bytes = static_cast<std::uintmax_t>(info.st_size);
    if (bytes % LogRecord::kSize != 0) {
        return LoadError{path + " holds " + std::to_string(bytes) +
                         " bytes, which is not a whole number of 64-byte records"};
    }
    if (bytes / LogRecord::kSize > kMaxRecords) {
        return LoadError{path + " holds " + std::to_string(bytes / LogRecord::kSize) +
                         " records; a logger holds at most 65535"};
    }
    std::vector<LogRecord> records(static_cast<std::size_t>(bytes / LogRecord::kSize));
    auto* at = reinterpret_cast<char*>(records.data());
    std::size_t left = static_cast<std::size_t>(bytes);
    while (left > 0) {
        const ssize_t got = ::read(file.get(), at, left);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return LoadError{CannotRead(path, errno)};
        if (got == 0) return LoadError{"cannot read " + path + ": it became shorter while being read"};
        at += got;
        left -= static_cast<std::size_t>(got);
    }
    return records;
}

}  // namespace kx470::cli
