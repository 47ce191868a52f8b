#include "CsvWriter.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "NumberFormat.h"

namespace kx470 {

// The irregular spaces after some commas are part of the format that readers of these files
// already rely on.
const char kCsvHeader[] =
    "runtime,temperature,battery,ac1 volts, ac1 amps, ac1 rpm, ac2 volts, ac2 amps, ac2 rpm,"
    "dc1 volts, dc1 amps,dc2 volts, dc2 amps,dc3 volts, dc3 amps,dc4 volts, dc4 amps,"
    "dc5 volts, dc5 amps,dc6 volts, dc6 amps,dc7 volts, dc7 amps,dc8 volts, dc8 amps,"
    "dc9 volts, dc9 amps,dc10 volts, dc10 amps\r\n";
static_assert(sizeof(kCsvHeader) - 1 == kCsvHeaderLength);

std::size_t FormatRecordLine(const LogRecord& record, char* outstr) {
    // Column order differs from the record's: run time, temperature and battery first, then
    // the two AC channels, then the ten DC channels.
    char* p = AppendDecimal(outstr, record.runtime());
    *p++ = ',';
    p = AppendHundredths(p, record.temperature());
    *p++ = ',';
    p = AppendHundredths(p, record.battery());
    for (int i = 0; i < LogRecord::kAcChannels; ++i) {
        const AcChannel ac = record.ac(i);
        *p++ = ',';
        p = AppendHundredths(p, ac.volts);
        *p++ = ',';
        p = AppendHundredths(p, ac.amps);
        *p++ = ',';
        p = AppendDecimal(p, ac.rpm);
    }
    for (int i = 0; i < LogRecord::kDcChannels; ++i) {
        const DcChannel dc = record.dc(i);
        *p++ = ',';
        p = AppendHundredths(p, dc.volts);
        *p++ = ',';
        p = AppendHundredths(p, dc.amps);
    }
    *p++ = '\r';
    *p++ = '\n';
    *p = '\0';
    return static_cast<std::size_t>(p - outstr);
}

namespace {

// Owns the open descriptor so that it is closed on every path, an exception included.
class OpenFile {
public:
    OpenFile(std::string path, int fd) : m_path(std::move(path)), m_fd(fd) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (m_fd >= 0) ::close(m_fd);
    }

    // One write per call, as the lines are built; a short write means the file could not take
    // the bytes (a full disk) and is an error like any other.
    void Write(const char* data, std::size_t length) {
        ssize_t written;
        do {
            written = ::write(m_fd, data, length);
        } while (written < 0 && errno == EINTR);
        if (written < 0) throw FileError(m_path, errno, "Cannot write");
        if (static_cast<std::size_t>(written) != length) throw FileError(m_path, ENOSPC, "Cannot write");
    }

    // The saved file is what allows the logger's storage to be erased, so it must be on
    // stable storage before it is reported as written.
    void SyncAndClose() {
        if (::fsync(m_fd) != 0 && !(errno == EINVAL && !IsRegularFile())) {
            throw FileError(m_path, errno, "Cannot flush");
        }
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) throw FileError(m_path, errno, "Cannot close");
    }

    bool IsRegularFile() const {
        struct stat st{};
        return ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode);
    }

private:
    std::string m_path;
    int m_fd;
};

// Opens path for writing, creating it or emptying it, and holds an exclusive advisory lock on
// it while it is open. Returns -1 when the file cannot be created or another writer holds it.
int CreateExclusive(const std::string& path) {
    // Not O_TRUNC: a file that another program holds must not be emptied before the lock is
    // refused, so the lock comes first and the truncation after it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return -1;
    struct stat st{};
    const bool ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 &&
                    (!S_ISREG(st.st_mode) || ::ftruncate(fd, 0) == 0);
    if (!ok) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool WriteCsvFile(const std::string& path, const LogRecord* records, int count) {
    const int fd = CreateExclusive(path);
    if (fd < 0) return false;
    OpenFile file(path, fd);

    char outstr[kCsvLineBufferSize];
    std::memcpy(outstr, kCsvHeader, sizeof kCsvHeader);
    file.Write(outstr, kCsvHeaderLength);
    for (int i = 0; i < count; ++i) {
        const std::size_t length = FormatRecordLine(records[i], outstr);
        file.Write(outstr, length);
    }
    file.SyncAndClose();
    return true;
}

}  // namespace kx470
