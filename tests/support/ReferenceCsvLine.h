// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The record line built the straightforward way, with snprintf in the C locale, piece by piece
// as the file format is defined. Tests compare the fast writer against it and the benchmark
// uses it as the baseline. Call only while the C library's locale is "C".

#include <cstdio>
#include <cstring>
#include <string>

#include "logfile/LogRecord.h"

namespace kx470::reference {

inline double Scaled(std::int16_t v) { return static_cast<double>(static_cast<float>(v)) / 100.0; }

// Formats into outstr (2048 bytes) using substr (1024 bytes) for the pieces; returns the length.
inline std::size_t FormatLineWithSnprintf(const LogRecord& r, char* outstr, char* substr) {
    int n = std::snprintf(outstr, 2048, "%d,%f,%f", r.runtime(), Scaled(r.temperature()), Scaled(r.battery()));
    for (int i = 0; i < LogRecord::kAcChannels; ++i) {
        const AcChannel ac = r.ac(i);
        const int m =
            std::snprintf(substr, 1024, ",%f,%f,%d", Scaled(ac.volts), Scaled(ac.amps), static_cast<int>(ac.rpm));
        std::memcpy(outstr + n, substr, static_cast<std::size_t>(m));
        n += m;
    }
    for (int i = 0; i < LogRecord::kDcChannels; ++i) {
        const DcChannel dc = r.dc(i);
        const int m = std::snprintf(substr, 1024, ",%f,%f", Scaled(dc.volts), Scaled(dc.amps));
        std::memcpy(outstr + n, substr, static_cast<std::size_t>(m));
        n += m;
    }
    outstr[n++] = '\r';
    outstr[n++] = '\n';
    outstr[n] = '\0';
    return static_cast<std::size_t>(n);
}

inline std::string LineWithSnprintf(const LogRecord& r) {
    char outstr[2048];
    char substr[1024];
    const std::size_t n = FormatLineWithSnprintf(r, outstr, substr);
    return std::string(outstr, n);
}

}  // namespace kx470::reference
