// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual logger's own promises: its descriptors and its generated records.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "sim/VirtualLogger.h"
#include "tests/support/Packets.h"

namespace kx470 {
namespace {

using test::CountPacket;

// A simulated USB logger is exercised through its own calls, without a device. The bcdDevice given
// to the constructor picks the endpoint layout: four bulk endpoints for 0x0000 and 0x0401, two for
// 0x0200 and 0x0303. Records come from the static GenerateRecords and are handed to the
// constructor, so their content can be tested without a logger. A command goes in through
// HandleOut on the command endpoint, and only then can TakeIn fetch its reply from the reply
// endpoint.
struct DescriptorCase {
    std::uint16_t bcdDevice;
    std::set<std::uint8_t> endpoints;
};

class Descriptors : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(Descriptors, DescribeTheLoggerAndItsLayout) {
    const VirtualLogger logger({}, GetParam().bcdDevice);
    const auto device = logger.DeviceDescriptor();
    EXPECT_EQ(device[0], 18);
    EXPECT_EQ(device[1], 1);
    // Two-byte fields are stored low byte first: 0x6D followed by 0x5A reads as 0x5A6D.
    EXPECT_EQ(device[8] | (device[9] << 8), 0x5A6D);
    EXPECT_EQ(device[10] | (device[11] << 8), 0x5A06);
    EXPECT_EQ(device[12] | (device[13] << 8), GetParam().bcdDevice);

    // Walk the configuration descriptor: endpoints per alternate setting of interface 0.
    const auto config = logger.ConfigurationDescriptor();
    ASSERT_GE(config.size(), 9u);
    EXPECT_EQ(config[1], 2);
    // The total length counts the interface and endpoint descriptors that follow, not just this
    // nine-byte header.
    EXPECT_EQ(config[2] | (config[3] << 8), static_cast<int>(config.size()));
    std::map<int, std::set<std::uint8_t>> endpointsOf;
    // No interface descriptor has been met yet; an endpoint that turns up in this state fails the
    // check below.
    int alt = -1;
    // Each descriptor begins with its own length, which is the step to the next one.
    for (std::size_t at = 0; at < config.size(); at += config[at]) {
        // A length of zero would keep the loop on the same descriptor for ever.
        ASSERT_GT(config[at], 0);
        ASSERT_LE(at + config[at], config.size());
        if (config[at + 1] == 4) {
            EXPECT_EQ(config[at + 2], 0);  // interface 0
            alt = config[at + 3];
            // The bare lookup creates the entry, so an alternate setting without endpoints still
            // counts towards the two expected.
            endpointsOf[alt];
        } else if (config[at + 1] == 5) {
            ASSERT_GE(alt, 0);
            EXPECT_EQ(config[at + 3], 0x02);  // bulk
            endpointsOf[alt].insert(config[at + 2]);
        }
    }
    ASSERT_EQ(endpointsOf.size(), 2u);
    EXPECT_EQ(endpointsOf[0], GetParam().endpoints);
    EXPECT_EQ(endpointsOf[1], GetParam().endpoints);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Descriptors,
                         ::testing::Values(DescriptorCase{0x0000, {0x86, 0x02, 0x88, 0x04}},
                                           DescriptorCase{0x0401, {0x86, 0x02, 0x88, 0x04}},
                                           DescriptorCase{0x0200, {0x85, 0x06}}, DescriptorCase{0x0303, {0x85, 0x06}}));

TEST(GeneratedRecords, AreDeterministicPerSeed) {
    const auto a = VirtualLogger::GenerateRecords(50, 7);
    const auto b = VirtualLogger::GenerateRecords(50, 7);
    const auto c = VirtualLogger::GenerateRecords(50, 8);
    ASSERT_EQ(a.size(), 50u);
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].bytes, b[i].bytes);
    int differing = 0;
    for (std::size_t i = 0; i < a.size(); ++i) differing += a[i].bytes != c[i].bytes;
    // Up to nine of the 50 records may coincide by chance under the other seed.
    EXPECT_GT(differing, 40);
}

TEST(GeneratedRecords, TellAnInstallationsStory) {
    const auto records = VirtualLogger::GenerateRecords(5000);  // the demo's
    // A shorter download is the start of a longer one.
    const auto shorter = VirtualLogger::GenerateRecords(300);
    // This holds only while a record does not depend on how many were asked for.
    for (std::size_t i = 0; i < shorter.size(); ++i) ASSERT_EQ(shorter[i].bytes, records[i].bytes) << i;

    int sags = 0;
    bool generatorRan = false, generatorStopped = false, charged = false, discharged = false;
    bool pumpOn = false, pumpOff = false;
    std::set<int> changingVolts;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const LogRecord& r = records[i];
        if (i > 0) {
            EXPECT_EQ(r.runtime() - records[i - 1].runtime(), 30) << i;  // a steady step
            for (int in = 0; in < LogRecord::kAcChannels; ++in)
                if (r.ac(in).volts != records[i - 1].ac(in).volts) changingVolts.insert(in);
            // The inputs share one numbering, the two AC ones as 0 and 1 and the DC ones from 2,
            // so dc1 is 2.
            for (int in = 0; in < LogRecord::kDcChannels; ++in)
                if (r.dc(in).volts != records[i - 1].dc(in).volts) changingVolts.insert(2 + in);
        }
        EXPECT_GE(r.temperature(), 1000);
        EXPECT_LE(r.temperature(), 4000);
        EXPECT_GE(r.battery(), 1200);
        EXPECT_LE(r.battery(), 1450);

        // ac1, the generator: 230 V at 1500 rpm while it runs, but for one sag.
        const AcChannel generator = r.ac(0);
        if (generator.rpm == 0) {
            generatorStopped = true;
            EXPECT_EQ(generator.volts, 0) << i;
        } else {
            generatorRan = true;
            const bool sagging = generator.volts < 21500;
            // Only the step below 215 V counts: 23000, 21000, 20500, 23000 is one sag. A low first
            // record after a standstill adds none, because the volts before it were 0.
            if (sagging && (i == 0 || records[i - 1].ac(0).volts >= 21500)) ++sags;
            if (!sagging) {
                // Running volts must be within 225 to 235 V or count as a sag below 215 V; a value
                // between the two bands fails.
                EXPECT_NEAR(generator.volts, 23000, 500) << i;
                EXPECT_NEAR(generator.rpm, 1500, 10) << i;
            }
        }
        // ac2, the inverter: 230 V throughout.
        EXPECT_NEAR(r.ac(1).volts, 23000, 100) << i;

        // dc1, the 24 V bank.
        EXPECT_GE(r.dc(0).volts, 2300) << i;
        EXPECT_LE(r.dc(0).volts, 2880) << i;
        // The sign gives the direction, positive for charging. The flags stay set once raised, so
        // one record of each kind is enough.
        charged = charged || r.dc(0).amps > 1000;
        discharged = discharged || r.dc(0).amps < -1000;
        // dc3, a pump switching on and off.
        pumpOn = pumpOn || r.dc(2).amps > 1000;
        pumpOff = pumpOff || r.dc(2).amps == 0;
    }
    EXPECT_EQ(sags, 1);
    EXPECT_TRUE(generatorRan && generatorStopped);
    EXPECT_TRUE(charged && discharged);
    EXPECT_TRUE(pumpOn && pumpOff);
    // Every input is wired to something: the viewer shows the volts that change.
    EXPECT_EQ(changingVolts.size(), 12u);
}

TEST(TrafficLog, CanBeSwitchedOffWithoutChangingTheAnswers) {
    VirtualLogger logger(VirtualLogger::GenerateRecords(300), 0x0200);
    const std::vector<std::uint8_t> countCommand = CountPacket();

    ASSERT_TRUE(logger.HandleOut(logger.CommandOutEndpoint(), countCommand.data(), countCommand.size()));
    ASSERT_TRUE(logger.TakeIn(logger.ReplyInEndpoint(), 68).has_value());
    // One entry for the command and one for the reply.
    EXPECT_EQ(logger.Traffic().size(), 2u);

    logger.SetTrafficLogging(false);
    // Switching off also drops the entries already logged.
    EXPECT_TRUE(logger.Traffic().empty());
    ASSERT_TRUE(logger.HandleOut(logger.CommandOutEndpoint(), countCommand.data(), countCommand.size()));
    const auto reply = logger.TakeIn(logger.ReplyInEndpoint(), 68);
    ASSERT_TRUE(reply.has_value());
    // The count is in bytes 2 and 3, low byte first: 300 is 0x012C, sent as 0x2C and 0x01.
    EXPECT_EQ((*reply)[2] | ((*reply)[3] << 8), 300);
    EXPECT_TRUE(logger.Traffic().empty());
}

}  // namespace
}  // namespace kx470
