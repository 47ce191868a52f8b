// SPDX-License-Identifier: GPL-3.0-or-later
// The port and plug-in time read back from the names watch gives its files, and names of any
// other form read as none.

#include <gtest/gtest.h>

#include <string>

#include "measure/DownloadOrigin.h"

namespace kx470::measure {
namespace {

TEST(DownloadOrigin, IsReadFromWatchNamesOnly) {
    const struct {
        const char* name;
        const char* port;  // empty: no origin
        const char* pluggedIn;
    } cases[] = {
        {"1-4.2_2026-12-15T14-03-27.csv", "1-4.2", "2026-12-15 14:03:27"},
        {"1-4.2_2026-12-15T14-03-27-2.csv", "1-4.2", "2026-12-15 14:03:27"},
        {"3-1.2.4_2026-01-01T00-00-00-99.csv", "3-1.2.4", "2026-01-01 00:00:00"},
        {"2-1_2028-02-29T23-59-59.csv", "2-1", "2028-02-29 23:59:59"},
        // watch numbers a taken name from 2 to 99
        {"1-4.2_2026-12-15T14-03-27-1.csv", "", ""},
        {"1-4.2_2026-12-15T14-03-27-100.csv", "", ""},
        {"1-4.2_2026-12-15T14-03-27-02.csv", "", ""},
        {"1-4.2_2026-12-15T14-03-27-.csv", "", ""},
        {"1-4.2_2026-12-15T14-03-27_2.csv", "", ""},
        // no such date or time
        {"2-1_2027-02-29T12-00-00.csv", "", ""},
        {"1-4.2_2026-12-15T24-00-00.csv", "", ""},
        {"1-4.2_2026-13-15T14-03-27.csv", "", ""},
        // not a port path, or not watch's stamp
        {"1-4..2_2026-12-15T14-03-27.csv", "", ""},
        {"-4.2_2026-12-15T14-03-27.csv", "", ""},
        {"1-4.2_2026-12-15 14-03-27.csv", "", ""},
        {"1-4.2_2026-12-15T14:03:27.csv", "", ""},
        {"1-4.2_2026-12-15T14-03-27.csv.kx470.json", "", ""},
        {"records.csv", "", ""},
    };
    for (const auto& c : cases) {
        const DownloadOrigin origin = OriginOfName(c.name);
        EXPECT_EQ(origin.port, c.port) << c.name;
        EXPECT_EQ(origin.pluggedInLocal, c.pluggedIn) << c.name;
    }
}

}  // namespace
}  // namespace kx470::measure
