// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "logfile/CsvWriter.h"
#include "tests/support/CsvExpectations.h"
#include "tests/support/RecordFixtures.h"
#include "tests/support/ReferenceCsvLine.h"

namespace kx470 {
namespace {

// Pins down, byte for byte, the text that FormatRecordLine produces for one log record. Records
// come either from LogValues or from raw bytes, pass through Line, and are compared with lines
// typed out here or built by a separate snprintf reference. Line gives the formatter a buffer of
// kCsvLineBufferSize bytes and checks that the returned length agrees with the terminating NUL
// before a test looks at the text. The locale test changes process-wide state and puts it back
// before it checks its results.
std::string Line(const LogRecord& r) {
    char outstr[kCsvLineBufferSize];
    const std::size_t n = FormatRecordLine(r, outstr);
    EXPECT_EQ(std::strlen(outstr), n) << "the line is NUL-terminated at its length";
    return std::string(outstr, n);
}

std::string Repeat(const std::string& piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

TEST(CsvHeader, IsTheFixed290ByteLine) {
    const std::string expected = test::kExpectedCsvHeader;
    EXPECT_EQ(std::string(kCsvHeader), expected);
    // The length is taken from the expected text, so changing both header strings alike still
    // fails here unless the new one also has 290 bytes.
    EXPECT_EQ(expected.size(), 290u);
}

TEST(CsvLine, ZeroRecordGivesTheShortestLine) {
    const std::string expected =
        "0,0.000000,0.000000" + Repeat(",0.000000,0.000000,0", 2) + Repeat(",0.000000", 20) + "\r\n";
    const std::string line = Line(test::RecordOfBytes(0));
    EXPECT_EQ(line, expected);
    // 19 bytes for run time, temperature and battery, 2 * 20 for the ac groups, 20 * 9 for the dc
    // values and 2 for the line end make 241.
    EXPECT_EQ(line.size(), 241u);
}

TEST(CsvLine, SmallestValuesGiveTheLongestLine) {
    LogValues v;
    v.runtime = INT32_MIN;
    v.temperature = v.battery = INT16_MIN;
    for (auto& ac : v.ac) ac = {INT16_MIN, INT16_MIN, INT16_MIN};
    for (auto& dc : v.dc) dc = {INT16_MIN, INT16_MIN};
    const std::string expected = "-2147483648,-327.680000,-327.680000" + Repeat(",-327.680000,-327.680000,-32768", 2) +
                                 Repeat(",-327.680000", 20) + "\r\n";
    const std::string line = Line(LogRecord::FromValues(v));
    EXPECT_EQ(line, expected);
    // 11 + 2 * 12 bytes for the first three columns, 2 * 31 for the ac groups, 20 * 12 for the dc
    // values and 2 for CR LF make 339, which the buffer in Line has to hold besides the NUL.
    EXPECT_EQ(line.size(), 339u);
}

TEST(CsvLine, ColumnsComeInFileOrderNotRecordOrder) {
    // Every field a different value, so a swapped column shows.
    LogValues v;
    v.runtime = 123456;
    v.temperature = 2150;
    v.battery = 1275;
    v.ac[0] = {23000, 150, 1500};
    v.ac[1] = {-23000, -150, -1};
    // The first pair is {1, -100}, printed as 0.010000 and -1.000000, and the tenth {10, -1000},
    // printed as 0.100000 and -10.000000.
    for (int i = 0; i < 10; ++i)
        v.dc[static_cast<std::size_t>(i)] = {static_cast<std::int16_t>(i + 1),
                                             static_cast<std::int16_t>(-(i + 1) * 100)};
    const std::string expected =
        "123456,21.500000,12.750000,230.000000,1.500000,1500,-230.000000,-1.500000,-1,"
        "0.010000,-1.000000,0.020000,-2.000000,0.030000,-3.000000,0.040000,-4.000000,"
        "0.050000,-5.000000,0.060000,-6.000000,0.070000,-7.000000,0.080000,-8.000000,"
        "0.090000,-9.000000,0.100000,-10.000000\r\n";
    EXPECT_EQ(Line(LogRecord::FromValues(v)), expected);
}

// The record layout on its own: the records are built from byte offsets written out here, not
// from LogRecord's offsets, and the lines are typed out, so a field read from the wrong place
// shows even though the generated records, the reference and the writer would agree.
TEST(CsvLine, EachFieldIsReadFromItsOwnBytes) {
    // Little-endian 16-bit value at a literal offset.
    const auto put16 = [](LogRecord& r, std::size_t at, unsigned value) {
        r.bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
        r.bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
    };
    const struct {
        const char* name;
        std::function<void(LogRecord&)> fill;
        const char* line;
    } cases[] = {
        {"every 16-bit field its own number: offset 8 holds 1, offset 10 holds 2, ... offset 62 holds 28",
         [&](LogRecord& r) {
             r.bytes[4] = 7;
             // Offset 8 gets (8 - 6) / 2 = 1 and offset 62 gets 28. The expected line has 0.270000
             // right after the run time because temperature lies at offset 60, behind the dc
             // values at 8 to 47 and the ac groups at 48 to 59.
             for (std::size_t at = 8; at < 64; at += 2) put16(r, at, static_cast<unsigned>((at - 6) / 2));
         },
         "7,0.270000,0.280000,0.210000,0.220000,23,0.240000,0.250000,26,"
         "0.010000,0.020000,0.030000,0.040000,0.050000,0.060000,0.070000,0.080000,0.090000,0.100000,"
         "0.110000,0.120000,0.130000,0.140000,0.150000,0.160000,0.170000,0.180000,0.190000,0.200000\r\n"},
        {"extremes: the largest run time, and each field its largest, smallest or -1",
         [&](LogRecord& r) {
             r.bytes[4] = 0xFF, r.bytes[5] = 0xFF, r.bytes[6] = 0xFF, r.bytes[7] = 0x7F;
             for (std::size_t at = 8; at < 48; at += 4) put16(r, at, 0x7FFF), put16(r, at + 2, 0x8000);
             put16(r, 48, 0x8000), put16(r, 50, 0xFFFF), put16(r, 52, 0x7FFF);
             put16(r, 54, 0x7FFF), put16(r, 56, 0x0001), put16(r, 58, 0x8000);
             put16(r, 60, 0xFFFF), put16(r, 62, 0x7FFF);
         },
         "2147483647,-0.010000,327.670000,-327.680000,-0.010000,32767,327.670000,0.010000,-32768,"
         "327.670000,-327.680000,327.670000,-327.680000,327.670000,-327.680000,327.670000,-327.680000,"
         "327.670000,-327.680000,327.670000,-327.680000,327.670000,-327.680000,327.670000,-327.680000,"
         "327.670000,-327.680000,327.670000,-327.680000\r\n"},
        {"bytes 0-3 set: not part of the run time, which is bytes 4-7",
         [&](LogRecord& r) {
             r.bytes[0] = 0xDE, r.bytes[1] = 0xAD, r.bytes[2] = 0xBE, r.bytes[3] = 0xEF;
             // Least significant byte first, these give 0x01020304, which is 16909060; any of
             // bytes 0 to 3 mixed in would change that number.
             r.bytes[4] = 0x04, r.bytes[5] = 0x03, r.bytes[6] = 0x02, r.bytes[7] = 0x01;
         },
         "16909060,0.000000,0.000000,0.000000,0.000000,0,0.000000,0.000000,0,"
         "0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,"
         "0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000\r\n"},
    };
    for (const auto& c : cases) {
        // Starts zeroed, so bytes a case leaves alone print as 0.
        LogRecord record{};
        c.fill(record);
        EXPECT_EQ(Line(record), c.line) << c.name;
    }
}

TEST(CsvLine, RpmAndRuntimeAreSignExtended) {
    LogRecord r = test::RecordOfBytes(0xFF);
    const std::string line = Line(r);
    EXPECT_EQ(line.substr(0, 3), "-1,");
    // An rpm of 0xFFFF widened without its sign would print as 65535. The pattern looked for here
    // is the volts, amps and rpm of an ac group.
    EXPECT_NE(line.find(",-0.010000,-0.010000,-1,"), std::string::npos) << line;
    EXPECT_EQ(line.find("65535"), std::string::npos) << line;
}

TEST(CsvLine, FirstFourBytesNeverChangeTheLine) {
    for (const auto& record : test::VariedRecords(50)) {
        LogRecord changed = record;
        // The XORs and the increment change their byte whatever it held, so the two records of
        // each pair really differ.
        changed.bytes[0] ^= 0xFF;
        changed.bytes[1] ^= 0x5A;
        changed.bytes[2] += 1;
        changed.bytes[3] = 0x80;
        EXPECT_EQ(Line(changed), Line(record));
    }
}

TEST(CsvLine, MatchesTheSnprintfReferenceOnVariedRecords) {
    for (const auto& record : test::VariedRecords(5000)) {
        ASSERT_EQ(Line(record), reference::LineWithSnprintf(record));
    }
}

// A GUI toolkit switches the C library to the user's locale at start; a decimal comma must
// never reach the file.
TEST(CsvLine, GermanLocaleStillWritesDecimalPoints) {
    // Copied at once, because setlocale returns a pointer to storage that a later call may
    // overwrite.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
#if defined(_WIN32)
    // msvcrt takes no locale from the environment; Windows names it so.
    const char* active = std::setlocale(LC_ALL, "German_Germany.1252");
#else
    ASSERT_NE(::setenv("LC_ALL", "de_DE.UTF-8", 1), -1);
    const char* active = std::setlocale(LC_ALL, "");
    ::unsetenv("LC_ALL");
#endif
    ASSERT_NE(active, nullptr) << "the de_DE.UTF-8 locale is not installed (scripts/deps.sh installs it)";

    // Both texts are made while the locale is active and checked after it is restored, so a failed
    // check cannot leave decimal commas to later tests.
    char viaPrintf[32];
    std::snprintf(viaPrintf, sizeof viaPrintf, "%f", 12.34);
    const std::string line = Line(LogRecord::FromValues(LogValues{.temperature = 1234}));
    std::setlocale(LC_ALL, saved.c_str());

    EXPECT_STREQ(viaPrintf, "12,340000") << "the locale really uses a decimal comma";
    EXPECT_EQ(line.substr(0, 19), "0,12.340000,0.00000");
}

}  // namespace
}  // namespace kx470
