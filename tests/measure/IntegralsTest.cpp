// SPDX-License-Identifier: GPL-3.0-or-later
// Charge and energy over a range, typed out on small files.

#include <gtest/gtest.h>

#include <limits>

#include "measure/Integrals.h"
#include "tests/measure/TypedColumns.h"

namespace kx470::measure {
namespace {

constexpr std::size_t kDc1 = 2;
constexpr std::size_t kDc2 = 3;
constexpr std::size_t kAc1 = 0;
const std::size_t kDc1Volts = kInputs[kDc1].volts;
const std::size_t kDc1Amps = kInputs[kDc1].amps;
const std::size_t kDc2Volts = kInputs[kDc2].volts;
const std::size_t kDc2Amps = kInputs[kDc2].amps;

TimeBase Seconds(const char* text) { return *ParseTimeBase(text).value; }

TEST(Integrals, ConstantPowerARampAndPowerFromEachRecordsProduct) {
    // dc1: 12.00 V x 5.00 A = 60 W throughout. dc2: 10 V, 11 V, 12 V, 13 V at 1 A, 2 A, 3 A,
    // 4 A: the power samples 10, 22, 36, 52 W, integrated as they are (not volts' integral
    // times amps'). Records 10 s apart.
    const LogColumns columns = test::TypedColumns({100, 110, 120, 130}, {{kDc1Volts, {1200, 1200, 1200, 1200}},
                                                                         {kDc1Amps, {500, 500, 500, 500}},
                                                                         {kDc2Volts, {1000, 1100, 1200, 1300}},
                                                                         {kDc2Amps, {100, 200, 300, 400}}});
    const RangeIntegrals r = Integrate(columns, 0, 4, TimeBase());
    EXPECT_EQ(r.counts, 30);
    EXPECT_EQ(r.breaks, 0u);
    EXPECT_DOUBLE_EQ(r.DurationSeconds(), 30.0);
    EXPECT_DOUBLE_EQ(r.energyWh[kDc1], 60.0 * 30 / 3600);  // 0.5 Wh
    EXPECT_DOUBLE_EQ(r.chargeAh[kDc1], 5.0 * 30 / 3600);
    // (1 + 2) / 2 x 10 + (2 + 3) / 2 x 10 + (3 + 4) / 2 x 10 = 75 As.
    EXPECT_DOUBLE_EQ(r.chargeAh[kDc2], 75.0 / 3600);
    // (10 + 22) / 2 x 10 + (22 + 36) / 2 x 10 + (36 + 52) / 2 x 10 = 890 Ws.
    EXPECT_DOUBLE_EQ(r.energyWh[kDc2], 890.0 / 3600);
    EXPECT_EQ(r.Of(PowerChannel(kDc2)), r.energyWh[kDc2]);
    EXPECT_EQ(r.Of(kDc2Amps), r.chargeAh[kDc2]);
    EXPECT_EQ(r.Of(kDc2Volts), std::nullopt);
    EXPECT_DOUBLE_EQ(r.energyWh[kAc1], 0.0);

    // A part of the file: its own steps only.
    const RangeIntegrals part = Integrate(columns, 1, 3, TimeBase());
    EXPECT_EQ(part.counts, 10);
    EXPECT_DOUBLE_EQ(part.energyWh[kDc2], 290.0 / 3600);
}

TEST(Integrals, AStepWhereTheRunTimeDoesNotRiseIsABreakAndAddsNothing) {
    const struct {
        std::vector<std::int32_t> runtime;
        std::int64_t counts;
        std::size_t breaks;
    } cases[] = {
        {{0, 10, 20, 5, 15}, 30, 1},  // reset after the third record
        {{0, 10, 10, 20}, 20, 1},     // the count stood still
        {{50, 40, 30}, 0, 2},         // backwards all along
    };
    for (const auto& c : cases) {
        const std::vector<std::int16_t> volts(c.runtime.size(), 1200);
        const std::vector<std::int16_t> amps(c.runtime.size(), 500);
        const LogColumns columns = test::TypedColumns(c.runtime, {{kDc1Volts, volts}, {kDc1Amps, amps}});
        const RangeIntegrals r = Integrate(columns, 0, columns.size(), TimeBase());
        EXPECT_EQ(r.counts, c.counts);
        EXPECT_EQ(r.breaks, c.breaks);
        EXPECT_DOUBLE_EQ(r.energyWh[kDc1], 60.0 * static_cast<double>(c.counts) / 3600);
    }
}

TEST(Integrals, ARangeOfOneRecordIsZero) {
    const LogColumns columns =
        test::TypedColumns({0, 10, 20}, {{kDc1Volts, {1200, 1200, 1200}}, {kDc1Amps, {500, 500, 500}}});
    for (const auto& [first, last] : {std::pair<std::size_t, std::size_t>{1, 2}, {0, 1}, {2, 2}}) {
        const RangeIntegrals r = Integrate(columns, first, last, TimeBase());
        EXPECT_EQ(r.counts, 0);
        EXPECT_EQ(r.breaks, 0u);
        EXPECT_EQ(r.energyWh[kDc1], 0.0);
        EXPECT_EQ(r.chargeAh[kDc1], 0.0);
    }
}

TEST(Integrals, FollowTheTimeBase) {
    // Counts one apart, 2.5 s each: 3 steps are 7.5 s.
    const LogColumns columns =
        test::TypedColumns({7, 8, 9, 10}, {{kDc1Volts, {1200, 1200, 1200, 1200}}, {kDc1Amps, {500, 500, 500, 500}}});
    const RangeIntegrals r = Integrate(columns, 0, 4, Seconds("2.5"));
    EXPECT_EQ(r.counts, 3);
    EXPECT_DOUBLE_EQ(r.DurationSeconds(), 7.5);
    EXPECT_DOUBLE_EQ(r.energyWh[kDc1], 60.0 * 7.5 / 3600);  // 0.125 Wh
    EXPECT_DOUBLE_EQ(r.chargeAh[kDc1], 5.0 * 7.5 / 3600);
    EXPECT_EQ(r.timeBase, Seconds("2.5"));
}

TEST(Integrals, AcIsInVoltAmpereHoursAndDischargeIsNegative) {
    // ac1 230.00 V at 2.00 A for an hour; dc1 12.50 V at -5.00 A (a battery giving current).
    const std::size_t ac1Volts = kInputs[kAc1].volts;
    const std::size_t ac1Amps = kInputs[kAc1].amps;
    const LogColumns columns = test::TypedColumns(
        {0, 3600},
        {{ac1Volts, {23000, 23000}}, {ac1Amps, {200, 200}}, {kDc1Volts, {1250, 1250}}, {kDc1Amps, {-500, -500}}});
    const RangeIntegrals r = Integrate(columns, 0, 2, TimeBase());
    EXPECT_DOUBLE_EQ(r.energyWh[kAc1], 460.0);
    EXPECT_DOUBLE_EQ(r.chargeAh[kAc1], 2.0);
    EXPECT_DOUBLE_EQ(r.chargeAh[kDc1], -5.0);
    EXPECT_DOUBLE_EQ(r.energyWh[kDc1], -62.5);
    EXPECT_EQ(IntegralUnit(PowerChannel(kAc1)), "VAh");
    EXPECT_EQ(IntegralUnit(PowerChannel(kDc1)), "Wh");
    EXPECT_EQ(IntegralUnit(kDc1Amps), "Ah");
    EXPECT_EQ(IntegralJsonKey(PowerChannel(kAc1)), "energy_vah");
    EXPECT_EQ(IntegralJsonKey(PowerChannel(kDc1)), "energy_wh");
    EXPECT_EQ(IntegralJsonKey(ac1Amps), "charge_ah");
    EXPECT_FALSE(HasIntegral(kDc1Volts));
    EXPECT_FALSE(HasIntegral(kFirstAcChannel + 2));  // rpm
}

TEST(Integrals, StayExactWhereSumsPassSixtyFourBits) {
    // The largest power (-327.68 V x -327.68 A) over the longest steps the run time has, 500
    // times: the sum passes 2^63 by far, the result must not wrap.
    const std::size_t n = 1000;
    std::vector<std::int32_t> runtime(n);
    for (std::size_t i = 0; i < n; ++i) {
        runtime[i] = i % 2 == 0 ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
    }
    const std::vector<std::int16_t> extreme(n, -32768);
    const LogColumns columns = test::TypedColumns(runtime, {{kDc1Volts, extreme}, {kDc1Amps, extreme}});
    const RangeIntegrals r = Integrate(columns, 0, n, TimeBase());
    EXPECT_EQ(r.breaks, 499u);
    EXPECT_EQ(r.counts, 500 * 4294967295LL);
    // 500 x 2^30 x (2^32 - 1) / 3600 / 10^4 and 500 x -32768 x (2^32 - 1) / 3600 / 100.
    EXPECT_NEAR(r.energyWh[kDc1] / 64051194685467.305, 1.0, 1e-12);
    EXPECT_NEAR(r.chargeAh[kDc1] / -195468733781.33334, 1.0, 1e-12);
}

TEST(Integrals, AreWrittenForPeopleAndForScripts) {
    const struct {
        double value;
        const char* text;
        const char* json;
    } cases[] = {
        {0.5, "0.500", "0.5"},
        {1.0 / 24, "0.042", "0.0416666666667"},
        {-5.0, "-5.000", "-5"},
        {460.0, "460.000", "460"},
        {-0.0004, "0.000", "-0.0004"},
        {0.0000001, "0.000", "0.0000001"},
        {123456789.123, "123456789.123", "123456789.123"},
        {0.0, "0.000", "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatIntegral(c.value), c.text) << c.value;
        EXPECT_EQ(IntegralJsonNumber(c.value), c.json) << c.value;
    }
}

}  // namespace
}  // namespace kx470::measure
