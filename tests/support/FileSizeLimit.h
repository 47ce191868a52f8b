// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A limit on the size of the files this process writes (RLIMIT_FSIZE), for testing what a full
// disk does without root: a write past the limit fails with EFBIG ("File too large"). SIGXFSZ,
// which would end the process, is ignored meanwhile; both are restored on destruction.

#include <csignal>
#include <stdexcept>

#include <sys/resource.h>

namespace kx470::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        if (::getrlimit(RLIMIT_FSIZE, &m_saved) != 0) throw std::runtime_error("getrlimit failed");
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_saved;
        limited.rlim_cur = bytes;
        if (::setrlimit(RLIMIT_FSIZE, &limited) != 0) throw std::runtime_error("setrlimit failed");
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
};

}  // namespace kx470::test
