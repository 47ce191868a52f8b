// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/System.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "measure/CivilTime.h"

#ifdef _WIN32
#include "logfile/WindowsFiles.h"
#endif

namespace kx470::measure {

std::optional<int> LocalOffsetSeconds(std::int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    if (static_cast<std::int64_t>(t) != unixSeconds) return std::nullopt;
    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &t) != 0) return std::nullopt;
#else
    tzset();  // a changed TZ takes effect, as localtime() would make it
    if (localtime_r(&t, &local) == nullptr) return std::nullopt;
#endif
    // The local fields read back as if they were UTC give the offset, without tm_gmtoff
    // (which Windows lacks).
    const CivilTime fields{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                           local.tm_hour,        local.tm_min,     local.tm_sec};
    return static_cast<int>(SecondsOfCivil(fields) - unixSeconds);
}

#ifdef _WIN32
const char* const kUserDataVariable = "LOCALAPPDATA";
#else
const char* const kUserDataVariable = "HOME";
#endif

std::string UserDataFolder() {
#ifdef _WIN32
    // Wide, as every name on Windows: a user's name outside the ANSI code page is in the path.
    const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
    return local != nullptr ? ToUtf8(local) : std::string();
#else
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') return {};
    return std::string(home) + "/.local/share";
#endif
}

int MoveWithoutReplacing(const std::string& from, const std::string& to) {
#ifdef _WIN32
    // A move without MOVEFILE_REPLACE_EXISTING refuses a name that is taken, whatever appears
    // there meanwhile; wide names, as the C library's rename would go through the ANSI code page.
    std::wstring wideFrom, wideTo;
    if (!ToWide(from, wideFrom) || !ToWide(to, wideTo)) return EILSEQ;
    return ::MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_WRITE_THROUGH) ? 0 : ErrnoOfWin32(::GetLastError());
#else
    // A second name for the file, which link() refuses to take when it exists, then the first
    // name removed: the file is never without a name.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    const int reason = errno;
    if (reason != EPERM && reason != ENOTSUP && reason != EOPNOTSUPP && reason != ENOSYS) return reason;
    // A file system without hard links (FAT on a memory stick), or a file that may not be
    // linked (a protected folder): a rename once the name is seen to be free.
    struct stat existing {};
    if (::lstat(to.c_str(), &existing) == 0) return EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
#endif
}

}  // namespace kx470::measure
