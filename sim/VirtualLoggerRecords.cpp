// SPDX-License-Identifier: GPL-3.0-or-later
// Deterministic records of a plausible installation: an off-grid site with a 24 V battery bank.
//
//   ac1   the generator: about 230 V at 1500 rpm while it runs (06:00 to 08:40, 19:00 to 21:00,
//         and whenever the bank runs low), loaded by the battery charger and the site's own AC;
//         one sag, when a large motor starts on it at 08:15 on the first morning
//   ac2   the inverter's output: 230 V, feeding a borehole pump (2870 rpm) that runs six minutes
//         in forty during the day
//   dc1   the battery bank: charged by the panels and the generator's charger, discharged by the
//         loads; its voltage follows its charge and its current
//   dc2   the solar panels: current with the sun and passing clouds
//   dc3   a circulation pump on the bank, four minutes in twenty-five
//   dc4   the lights, in the evening and before dawn
//   dc5   a refrigerator's compressor, twelve minutes in thirty
//   dc6   a 12 V supply for the telemetry radio, with a burst every ten minutes
//   dc7   the generator's 12 V starter battery: cranking, then charged by its alternator
//   dc8   the enclosure's fan, above 25 degrees
//   dc9   a small wind turbine charging the bank in gusts
//   dc10  a 12 V supply for the camera and the router
//   and the enclosure's temperature and the logger's own backup battery.
//
// The logger takes a record every 30 counts of its run time (30 s at one count a second) from
// 06:00. Everything is integer arithmetic on the stored units (hundredths), so every platform
// makes the same records; each record depends only on the seed and the records before it, so a
// shorter download is the start of a longer one.

#include <algorithm>
#include <cstdint>

#include "sim/VirtualLogger.h"

namespace kx470 {
namespace {

constexpr std::int32_t kStep = 30;              // run-time counts (seconds) between records
constexpr std::int64_t kStartOfDay = 6 * 3600;  // the first record's time of day
constexpr std::int64_t kDay = 24 * 3600;
constexpr std::int64_t kBankCapacity = 400LL * 3600 * 100;  // 400 Ah, in hundredths of an ampere-second
constexpr std::int64_t kSagAt = 8 * 3600 + 15 * 60;         // time of day of the generator's sag

constexpr std::int64_t Hours(std::int64_t h, std::int64_t m = 0) { return h * 3600 + m * 60; }

// A hash of the seed, the record and a stream number: the noise of each value is its own.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

class Noise {
public:
    explicit Noise(std::uint32_t seed) : m_seed(Mix(seed)) {}
    // -spread to spread, evenly.
    int At(std::int64_t record, int stream, int spread) const {
        const std::uint64_t h =
            Mix(m_seed ^ Mix(static_cast<std::uint64_t>(record) * 64 + static_cast<unsigned>(stream)));
        return static_cast<int>(h % static_cast<std::uint64_t>(2 * spread + 1)) - spread;
    }
    std::uint64_t Raw(int stream) const { return Mix(m_seed + static_cast<unsigned>(stream)); }

private:
    std::uint64_t m_seed;
};

// The positive half of a sine over [0, length), in thousandths (Bhaskara I's approximation,
// within 0.2 % of the sine): 0 outside.
std::int64_t HalfSine(std::int64_t at, std::int64_t length) {
    if (at <= 0 || at >= length) return 0;
    const std::int64_t x = at * 1000 / length;  // 0 to 1000 for 0 to pi
    const std::int64_t p = x * (1000 - x);
    return 16 * p * 1000 / (5 * 1000 * 1000 - 4 * p);
}

bool Within(std::int64_t timeOfDay, std::int64_t from, std::int64_t to) { return timeOfDay >= from && timeOfDay < to; }

// A load that runs for `on` records of every `period`, from `phase` on.
bool Cycling(std::int64_t record, std::int64_t period, std::int64_t on, std::int64_t phase) {
    return (record + phase) % period < on;
}

std::int16_t Stored(std::int64_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
}

}  // namespace

std::vector<LogRecord> VirtualLogger::GenerateRecords(int count, std::uint32_t seed) {
    const Noise noise(seed);
    std::vector<LogRecord> records;
    records.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);

    const std::int32_t firstRuntime = 1000 + static_cast<std::int32_t>(noise.Raw(0) % 100000);
    const std::int64_t pumpPhase = static_cast<std::int64_t>(noise.Raw(1) % 50);
    const std::int64_t fridgePhase = static_cast<std::int64_t>(noise.Raw(2) % 60);
    const std::int64_t boreholePhase = static_cast<std::int64_t>(noise.Raw(3) % 80);

    std::int64_t charge = kBankCapacity * 62 / 100;  // the bank's charge, hundredths of ampere-seconds
    std::int64_t bankVolts = 2540;                   // hundredths, of the record before
    std::int64_t cloud = 900;                        // thousandths of the sunshine let through
    std::int64_t enclosure = 1700;                   // hundredths of a degree
    bool lowBank = false;                            // the generator runs until the bank is full again
    bool generatorWasOn = false;
    std::int64_t runFor = 0;  // records since the generator started
    std::int64_t wind = 300;  // thousandths of the turbine's best wind

    for (int k = 0; k < count; ++k) {
        const std::int64_t t = std::int64_t{k} * kStep;
        const std::int64_t timeOfDay = (kStartOfDay + t) % kDay;
        LogValues v;
        v.header = {0x4C, 0x47, static_cast<std::uint8_t>(k & 0xFF), static_cast<std::uint8_t>((k >> 8) & 0xFF)};
        v.runtime = static_cast<std::int32_t>(firstRuntime + t);  // wraps as the logger's counter would

        // The sun from 06:30 to 19:30, clouds drifting across it.
        cloud = std::clamp<std::int64_t>(cloud + noise.At(k, 0, 25) + (900 - cloud) / 40, 350, 1000);
        const std::int64_t sun = HalfSine(timeOfDay - Hours(6, 30), Hours(13)) * cloud / 1000;

        // dc2: the panels. Up to 16 A; their voltage near 33 V in light, nothing at night.
        DcChannel& panels = v.dc[1];
        panels.amps = Stored(sun > 0 ? std::max<std::int64_t>(0, sun * 1600 / 1000 + noise.At(k, 1, 4)) : 0);
        panels.volts = Stored(sun > 0 ? 3050 + sun * 450 / 1000 + noise.At(k, 2, 8) : 0);

        // The generator: on a timetable, and whenever the bank has dropped below 30 %.
        const std::int64_t stateOfCharge = charge * 1000 / kBankCapacity;  // thousandths
        if (stateOfCharge < 300) lowBank = true;
        if (stateOfCharge > 850) lowBank = false;
        const bool generatorOn =
            lowBank || Within(timeOfDay, Hours(6), Hours(8, 40)) || Within(timeOfDay, Hours(19), Hours(21));
        // Its charger gives 35 A, less as the bank fills.
        const std::int64_t charger = !generatorOn          ? 0
                                     : stateOfCharge < 850 ? 3500
                                                           : 3500 * (1000 - stateOfCharge) / 150;

        // The bank's loads.
        DcChannel& pump = v.dc[2];
        const bool pumpOn = Cycling(k, 50, 8, pumpPhase);
        const bool pumpStarts = pumpOn && !(k > 0 && Cycling(k - 1, 50, 8, pumpPhase));
        pump.amps = Stored(!pumpOn ? 0 : pumpStarts ? 2600 : 1150 + noise.At(k, 3, 15));
        DcChannel& lights = v.dc[3];
        const bool dark =
            Within(timeOfDay, Hours(18, 30), Hours(23, 30)) || Within(timeOfDay, Hours(5, 30), Hours(6, 45));
        lights.amps = Stored(dark ? 320 + noise.At(k, 4, 2) : 0);
        DcChannel& fridge = v.dc[4];
        const bool fridgeOn = Cycling(k, 60, 24, fridgePhase);
        const bool fridgeStarts = fridgeOn && !(k > 0 && Cycling(k - 1, 60, 24, fridgePhase));
        fridge.amps = Stored(!fridgeOn ? 0 : fridgeStarts ? 900 : 450 + noise.At(k, 5, 10));
        DcChannel& radio = v.dc[5];
        radio.volts = Stored(1360 + noise.At(k, 6, 2));
        radio.amps = Stored((k % 20 == 7 ? 250 : 80) + noise.At(k, 7, 3));
        DcChannel& fan = v.dc[7];
        fan.amps = Stored(enclosure > 2500 ? 210 + noise.At(k, 17, 3) : 0);
        DcChannel& turbine = v.dc[8];
        wind = std::clamp<std::int64_t>(wind + noise.At(k, 18, 60) + (300 - wind) / 30, 0, 1000);
        turbine.amps =
            Stored(wind > 250 ? std::max<std::int64_t>(0, (wind - 250) * 1200 / 750 + noise.At(k, 19, 5)) : 0);
        DcChannel& camera = v.dc[9];
        camera.volts = Stored(1210 + noise.At(k, 20, 2));
        camera.amps = Stored(120 + noise.At(k, 21, 4));

        // ac2: the inverter and its borehole pump, by day.
        AcChannel& inverter = v.ac[1];
        const bool boreholeOn = Within(timeOfDay, Hours(7), Hours(19)) && Cycling(k, 80, 12, boreholePhase);
        const bool boreholeStarts = boreholeOn && !(k > 0 && Within(timeOfDay - kStep, Hours(7), Hours(19)) &&
                                                    Cycling(k - 1, 80, 12, boreholePhase));
        inverter.volts = Stored(23000 + noise.At(k, 8, 10));
        inverter.amps = Stored(35 + (!boreholeOn ? 0 : boreholeStarts ? 1200 : 480 + noise.At(k, 9, 8)));
        inverter.rpm = Stored(boreholeOn ? 2870 + noise.At(k, 10, 4) : 0);

        // dc1: the bank's current (positive while it charges) and its voltage.
        const std::int64_t fromPanels = std::int64_t{panels.volts} * panels.amps * 96 / (100 * bankVolts);
        const std::int64_t toRadio = std::int64_t{radio.volts} * radio.amps * 100 / (90 * bankVolts);
        const std::int64_t toInverter = std::int64_t{inverter.volts} * inverter.amps * 100 / (92 * bankVolts);
        const std::int64_t toCamera = std::int64_t{camera.volts} * camera.amps * 100 / (90 * bankVolts);
        const std::int64_t bankAmps = fromPanels + turbine.amps + charger - pump.amps - lights.amps - fridge.amps -
                                      fan.amps - toRadio - toInverter - toCamera - 40;
        charge = std::clamp<std::int64_t>(charge + bankAmps * kStep, 0, kBankCapacity);
        // Lead-acid: 24.0 V empty to 25.6 V full at rest; charging lifts it more than
        // discharging lowers it, and more as the bank fills, up to the charger's 28.8 V.
        const std::int64_t filled = charge * 1000 / kBankCapacity;
        const std::int64_t restingVolts = 2400 + filled * 16 / 100;
        const std::int64_t loaded = bankAmps > 0
                                        ? bankAmps * 30 / 1000 + std::max<std::int64_t>(0, filled - 700) * 8 / 10
                                        : bankAmps * 12 / 1000;
        bankVolts = std::min<std::int64_t>(2880, restingVolts + loaded) + noise.At(k, 11, 1);
        v.dc[0] = {Stored(bankVolts), Stored(bankAmps)};
        pump.volts = Stored(bankVolts - pump.amps / 50);
        lights.volts = Stored(bankVolts - lights.amps / 40);
        fridge.volts = Stored(bankVolts - fridge.amps / 60);
        fan.volts = Stored(bankVolts - fan.amps / 30);
        turbine.volts = Stored(bankVolts + 30 + turbine.amps / 50);

        // ac1: the generator, loaded by the charger and 1.5 A of the site's own; its voltage
        // droops a little with load, its governor holds 1500 rpm. The sag: a motor starting.
        AcChannel& generator = v.ac[0];
        if (generatorOn) {
            std::int64_t amps = charger * bankVolts * 100 / (23000 * 90) + 150 + noise.At(k, 12, 5);
            std::int64_t volts = 23050 - amps * 15 / 100 + noise.At(k, 13, 30);
            std::int64_t rpm = 1500 + noise.At(k, 14, 2) + (generatorWasOn ? 0 : 6);
            if (t + kStartOfDay == kSagAt) {
                amps += 1700;
                volts = 19820;
                rpm = 1441;
            } else if (t + kStartOfDay == kSagAt + kStep) {
                amps += 750;
                volts = 21460;
                rpm = 1486;
            }
            generator = {Stored(volts), Stored(amps), Stored(rpm)};
        }
        // dc7: the starter battery gives the starter motor's current as the generator starts,
        // then its alternator charges it, less and less; at rest the controller draws a little.
        DcChannel& starter = v.dc[6];
        if (generatorOn && !generatorWasOn) {
            runFor = 0;
            starter = {Stored(1050 + noise.At(k, 22, 20)), Stored(-9500 + noise.At(k, 23, 300))};
        } else if (generatorOn) {
            ++runFor;
            const std::int64_t amps = std::max<std::int64_t>(40, 600 - runFor * 20) + noise.At(k, 24, 3);
            starter = {Stored(1410 - std::max<std::int64_t>(0, 20 - runFor) + noise.At(k, 25, 1)), Stored(amps)};
        } else {
            starter = {Stored(1272 + noise.At(k, 26, 1)), Stored(-5)};
        }
        generatorWasOn = generatorOn;

        // The enclosure warms with the sun and the running generator, slowly.
        const std::int64_t warmth = 1500 + sun * 1400 / 1000 + (generatorOn ? 400 : 0);
        enclosure += (warmth - enclosure) / 20;
        v.temperature = Stored(enclosure + noise.At(k, 15, 3));
        v.battery = Stored(1362 - (enclosure - 2000) / 50 + noise.At(k, 16, 1));

        records.push_back(LogRecord::FromValues(v));
    }
    return records;
}

}  // namespace kx470
