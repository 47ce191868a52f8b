// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file descriptor closed when it goes out of scope, so that every early return of a reader
// closes what it opened.

#include <unistd.h>

namespace kx470 {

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

}  // namespace kx470
