// SPDX-License-Identifier: GPL-3.0-or-later
#include "logfile/WholeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx470 {
namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

WholeFile Failure(int errorNumber, const std::string& operation) {
    WholeFile file;
    file.errorNumber = errorNumber;
    file.failure = operation + ": " + std::strerror(errorNumber);
    return file;
}

WholeFile Failure(std::string what) {
    WholeFile file;
    file.failure = std::move(what);
    return file;
}

std::string TooLarge(std::size_t maxBytes) {
    return "is larger than " + std::to_string(maxBytes >> 20) + " MiB, too large for a log file";
}

}  // namespace

WholeFile ReadWholeFile(const std::string& path, std::size_t maxBytes) {
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return Failure(errno, "cannot open");

    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return Failure(errno, "cannot read");
    // A directory opens without complaint; say so in the system's words instead of leaving it
    // to whatever the first read reports.
    if (S_ISDIR(st.st_mode)) return Failure(EISDIR, "cannot read");
    // A device such as /dev/zero would never end; only files and pipes hold a finished log.
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) return Failure("is neither a regular file nor a pipe");

    const bool regular = S_ISREG(st.st_mode);
    const std::size_t statSize = static_cast<std::size_t>(std::max<off_t>(st.st_size, 0));
    if (regular && statSize > maxBytes) return Failure(TooLarge(maxBytes));

    // One byte more than the stated size, so that reaching the end takes no extra growth and a
    // file growing while it is read is still caught by the limit.
    std::size_t capacity = regular ? statSize + 1 : std::size_t{1} << 16;
    WholeFile file;
    file.data.reset(new char[capacity]);
    for (;;) {
        if (file.size == capacity) {
            const std::size_t grown = std::min(capacity * 2, maxBytes + 1);
            auto bigger = std::unique_ptr<char[]>(new char[grown]);
            std::memcpy(bigger.get(), file.data.get(), file.size);
            file.data = std::move(bigger);
            capacity = grown;
        }
        const ssize_t n = ::read(fd.get(), file.data.get() + file.size, capacity - file.size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Failure(errno, "cannot read");
        }
        if (n == 0) break;
        file.size += static_cast<std::size_t>(n);
        if (file.size > maxBytes) return Failure(TooLarge(maxBytes));
    }
    return file;
}

}  // namespace kx470
