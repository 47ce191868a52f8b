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

// The tests drive a VirtualLogger directly, without USB hardware: they parse its descriptors byte
// by byte, check the records it generates, and exchange a count command with it. The device
// version passed to the constructor selects the endpoint layout, and each DescriptorCase pairs a
// version with the endpoint addresses expected for it. An exchange has a fixed order: HandleOut
// delivers the command, then TakeIn collects the reply.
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
    // USB stores 16-bit fields low byte first, so version 0x0401 is the bytes 0x01, 0x04.
    EXPECT_EQ(device[8] | (device[9] << 8), 0x5A6D);
    EXPECT_EQ(device[10] | (device[11] << 8), 0x5A06);
    EXPECT_EQ(device[12] | (device[13] << 8), GetParam().bcdDevice);

    // Walk the configuration descriptor: endpoints per alternate setting of interface 0.
    const auto config = logger.ConfigurationDescriptor();
    ASSERT_GE(config.size(), 9u);
    EXPECT_EQ(config[1], 2);
    // The total length in the header covers the interface and endpoint descriptors that follow it
    // as well.
    EXPECT_EQ(config[2] | (config[3] << 8), static_cast<int>(config.size()));
    std::map<int, std::set<std::uint8_t>> endpointsOf;
    // Stays -1 until an interface descriptor is met, so an endpoint that comes before one fails
    // below.
    int alt = -1;
    // Each descriptor begins with its own length, which is the step to the next. A zero length
    // would loop forever and an overlong one would read past the end, so both stop the test first.
    for (std::size_t at = 0; at < config.size(); at += config[at]) {
        ASSERT_GT(config[at], 0);
        ASSERT_LE(at + config[at], config.size());
        if (config[at + 1] == 4) {
            EXPECT_EQ(config[at + 2], 0);  // interface 0
            alt = config[at + 3];
            // The bare lookup creates an empty set, so an alternate setting without endpoints is
            // still counted.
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

// The layout does not simply follow the version's size: 0x0200 and 0x0303 have two endpoints,
// while 0x0000 below them and 0x0401 above have four.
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
    // Leaves room for a few records that happen to coincide, but an ignored seed would give 0.
    EXPECT_GT(differing, 40);
}

TEST(GeneratedRecords, HavePlausibleValues) {
    const auto records = VirtualLogger::GenerateRecords(1000);
    // Starting at -1 lets the first record have run time 0; after that an equal run time fails
    // too.
    std::int32_t previousRuntime = -1;
    for (const LogRecord& r : records) {
        EXPECT_GT(r.runtime(), previousRuntime);
        previousRuntime = r.runtime();
        EXPECT_GE(r.temperature(), 0);
        EXPECT_LE(r.temperature(), 5000);
        EXPECT_GE(r.battery(), 1100);
        EXPECT_LE(r.battery(), 1500);
        for (int i = 0; i < LogRecord::kAcChannels; ++i) {
            EXPECT_GE(r.ac(i).volts, 20000);
            EXPECT_LE(r.ac(i).volts, 26000);
            EXPECT_GE(r.ac(i).rpm, 0);
        }
        for (int i = 0; i < LogRecord::kDcChannels; ++i) {
            EXPECT_GE(r.dc(i).volts, 0);
            EXPECT_LE(r.dc(i).volts, 2400);
        }
    }
}

TEST(TrafficLog, CanBeSwitchedOffWithoutChangingTheAnswers) {
    VirtualLogger logger(VirtualLogger::GenerateRecords(300), 0x0200);
    const std::vector<std::uint8_t> countCommand = CountPacket();

    ASSERT_TRUE(logger.HandleOut(logger.CommandOutEndpoint(), countCommand.data(), countCommand.size()));
    ASSERT_TRUE(logger.TakeIn(logger.ReplyInEndpoint(), 68).has_value());
    // One entry for the command and one for its reply.
    EXPECT_EQ(logger.Traffic().size(), 2u);

    logger.SetTrafficLogging(false);
    // Switching logging off also discards the two entries already held.
    EXPECT_TRUE(logger.Traffic().empty());
    ASSERT_TRUE(logger.HandleOut(logger.CommandOutEndpoint(), countCommand.data(), countCommand.size()));
    const auto reply = logger.TakeIn(logger.ReplyInEndpoint(), 68);
    ASSERT_TRUE(reply.has_value());
    // The count is low byte first: 300 arrives as 0x2C, 0x01, and 44 + 256 = 300.
    EXPECT_EQ((*reply)[2] | ((*reply)[3] << 8), 300);
    EXPECT_TRUE(logger.Traffic().empty());
}

}  // namespace
}  // namespace kx470
