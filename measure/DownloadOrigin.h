// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a download came from, where that is known: the USB port it was read from and the local
// date and time its logger was plugged in. watch knows both, and names its files by them:
// "PORTPATH_YYYY-MM-DDTHH-MM-SS.csv", with "-2" to "-99" before ".csv" where the name was
// taken ("1-4.2_2026-12-15T14-03-27.csv", "1-4.2_2026-12-15T14-03-27-2.csv"). For any other
// file they are read back from that name.

#include <string>
#include <string_view>

namespace kx470::measure {

struct DownloadOrigin {
    std::string port;            // "1-4.2"; empty when not known
    std::string pluggedInLocal;  // "2026-12-15 14:03:27", local time without a zone; empty when not known
};

// The origin a file's name gives (its name alone, without the folder), or none (both empty)
// for a name of any other form.
DownloadOrigin OriginOfName(std::string_view fileName);

}  // namespace kx470::measure
