// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/System.h"

#include <cstdlib>
#include <ctime>

#include "measure/CivilTime.h"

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

std::string UserDataFolder() {
#ifdef _WIN32
    const char* local = std::getenv("LOCALAPPDATA");
    return local != nullptr ? std::string(local) : std::string();
#else
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') return {};
    return std::string(home) + "/.local/share";
#endif
}

}  // namespace kx470::measure
