// SPDX-License-Identifier: GPL-3.0-or-later
// Deterministic records with values a real logger could have measured.

#include <random>

#include "sim/VirtualLogger.h"

namespace kx470 {

std::vector<LogRecord> VirtualLogger::GenerateRecords(int count, std::uint32_t seed) {
    // mt19937's raw output is fixed by the standard; the library's distributions are not, so
    // values are derived from the raw numbers to stay the same on every platform.
    std::mt19937 rng(seed);
    auto around = [&rng](int centre, int spread) {
        return static_cast<std::int16_t>(centre + static_cast<int>(rng() % static_cast<unsigned>(2 * spread + 1)) -
                                         spread);
    };
    std::vector<LogRecord> records;
    records.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
    std::int32_t runtime = static_cast<std::int32_t>(rng() % 100000);
    for (int i = 0; i < count; ++i) {
        LogValues v;
        v.header = {0x4C, 0x47, static_cast<std::uint8_t>(i & 0xFF), static_cast<std::uint8_t>((i >> 8) & 0xFF)};
        runtime += 1 + static_cast<std::int32_t>(rng() % 10);
        v.runtime = runtime;
        for (DcChannel& dc : v.dc) {
            dc.volts = around(1200, 1200);  // 0 to 24 V
            dc.amps = around(0, 5000);      // -50 to 50 A
        }
        for (AcChannel& ac : v.ac) {
            ac.volts = around(23000, 1500);
            ac.amps = around(800, 800);
            ac.rpm = around(1500, 1500);
        }
        v.temperature = around(2500, 1500);
        v.battery = around(1300, 100);
        records.push_back(LogRecord::FromValues(v));
    }
    return records;
}

}  // namespace kx470
