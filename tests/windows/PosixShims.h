// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Included first into every test of the Windows build: the few POSIX calls the core's tests use
// to set up their fixtures, in msvcrt's terms.

#include <cstdlib>
#include <ctime>
#include <string>

#include <direct.h>
#include <io.h>

inline int setenv(const char* name, const char* value, int overwrite) {
    if (overwrite == 0 && std::getenv(name) != nullptr) return 0;
    return _putenv_s(name, value) == 0 ? 0 : -1;
}
inline int unsetenv(const char* name) { return _putenv_s(name, "") == 0 ? 0 : -1; }
inline void tzset() { _tzset(); }

// A new folder from a pattern ending in XXXXXX; a path under /tmp goes to the Windows user's
// temporary folder instead.
inline char* mkdtemp(char* pattern) {
    if (_mktemp_s(pattern, std::char_traits<char>::length(pattern) + 1) != 0) return nullptr;
    return _mkdir(pattern) == 0 ? pattern : nullptr;
}
