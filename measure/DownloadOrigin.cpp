// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/DownloadOrigin.h"

#include <cstddef>

#include "measure/CivilTime.h"

namespace kx470::measure {
namespace {

// Takes a file name apart by position and gives an origin only when the whole name fits.
// OriginOfName cuts off the suffix, splits the stem at its first "_", has IsPortPath judge the
// left part and reads the right part at fixed offsets with Number. The first mismatch returns an
// empty origin, so a caller gets both strings or neither. No state is kept between calls.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A USB port path: the bus, "-", then hub ports separated by "." ("1-4.2").
bool IsPortPath(std::string_view text) {
    const std::size_t dash = text.find('-');
    if (dash == 0 || dash == std::string_view::npos) return false;
    // True while the character before i is a digit, so that no number may be missing: "1-4.2"
    // passes, "1-.2" fails at the "." and "1-4." at the final return.
    bool digitBefore = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            digitBefore = true;
        } else if ((c == '.' && i > dash) || i == dash) {
            if (!digitBefore) return false;
            digitBefore = false;
        } else {
            return false;
        }
    }
    return digitBefore;
}

// The number of width digits at text[at], or -1.
int Number(std::string_view text, std::size_t at, std::size_t width) {
    if (at + width > text.size()) return -1;
    int value = 0;
    for (std::size_t i = at; i < at + width; ++i) {
        if (!IsDigit(text[i])) return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

DownloadOrigin OriginOfName(std::string_view fileName) {
    constexpr std::string_view kSuffix = ".csv";
    constexpr std::size_t kStampLength = 19;  // YYYY-MM-DDTHH-MM-SS
    if (fileName.size() < kSuffix.size() || fileName.substr(fileName.size() - kSuffix.size()) != kSuffix) return {};
    std::string_view stem = fileName.substr(0, fileName.size() - kSuffix.size());
    const std::size_t underscore = stem.find('_');
    if (underscore == std::string_view::npos || !IsPortPath(stem.substr(0, underscore))) return {};
    const std::string_view stamp = stem.substr(underscore + 1);
    if (stamp.size() < kStampLength) return {};
    // A later name for the same port and second: "-2" to "-99", as watch numbers them.
    if (stamp.size() > kStampLength) {
        // Skips the "-" that the next line tests. A "-" with nothing after it leaves n empty and
        // is refused, as are "-1", "-02" and "-100".
        const std::string_view n = stamp.substr(kStampLength + 1);
        if (stamp[kStampLength] != '-' || n.empty() || n.size() > 2 || n[0] == '0') return {};
        if (Number(n, 0, n.size()) < 2) return {};
    }
    // A field holding a non-digit becomes -1 here, which the range tests below refuse.
    const int year = Number(stamp, 0, 4);
    const int month = Number(stamp, 5, 2);
    const int day = Number(stamp, 8, 2);
    const int hour = Number(stamp, 11, 2);
    const int minute = Number(stamp, 14, 2);
    const int second = Number(stamp, 17, 2);
    if (stamp[4] != '-' || stamp[7] != '-' || stamp[10] != 'T' || stamp[13] != '-' || stamp[16] != '-') return {};
    // The month is tested before the day, so DaysInMonth is called only with a month from 1 to 12.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59) {
        return {};
    }
    DownloadOrigin origin;
    origin.port = std::string(stem.substr(0, underscore));
    origin.pluggedInLocal = std::string(stamp.substr(0, 10)) + " " + std::string(stamp.substr(11, 2)) + ":" +
                            std::string(stamp.substr(14, 2)) + ":" + std::string(stamp.substr(17, 2));
    return origin;
}

}  // namespace kx470::measure
