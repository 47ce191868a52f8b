/*
 * Checks the text FormatRecordLine makes of a single record, without touching a file. Literal
 * lines fix the shortest and longest output, the column order and the signs; a comparison with an
 * snprintf version then covers thousands of varied records. The last test changes the process-wide
 * locale and has to put it back before it ends.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "CsvExpectations.h"
#include "CsvWriter.h"
#include "RecordFixtures.h"
#include "ReferenceCsvLine.h"

namespace kx470 {
namespace {

std::string Line(const LogRecord& r) {
    char outstr[kCsvLineBufferSize];
    const std::size_t n = FormatRecordLine(r, outstr);
    // EXPECT and not ASSERT, because a fatal assertion cannot return from a function that yields a
    // value.
    EXPECT_EQ(std::strlen(outstr), n) << "the line is NUL-terminated at its length";
    return std::string(outstr, n);
}

std::string Repeat(const std::string& piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

TEST(CsvHeader, IsTheFixed290ByteLine) {
    const std::string expected = testing::kExpectedCsvHeader;
    EXPECT_EQ(std::string(kCsvHeader), expected);
    EXPECT_EQ(expected.size(), 290u);
}

TEST(CsvLine, ZeroRecordGivesTheShortestLine) {
    // The length adds up as 19 for the first three columns, 2 * 20 for the ac groups, 20 * 9 for
    // the dc columns and 2 for CR LF: 241.
    const std::string expected = "0,0.000000,0.000000" + Repeat(",0.000000,0.000000,0", 2) +
                                 Repeat(",0.000000", 20) + "\r\n";
    const std::string line = Line(testing::RecordOfBytes(0));
    EXPECT_EQ(line, expected);
    EXPECT_EQ(line.size(), 241u);
}

TEST(CsvLine, SmallestValuesGiveTheLongestLine) {
    LogValues v;
    v.runtime = INT32_MIN;
    v.temperature = v.battery = INT16_MIN;
    for (auto& ac : v.ac) ac = {INT16_MIN, INT16_MIN, INT16_MIN};
    for (auto& dc : v.dc) dc = {INT16_MIN, INT16_MIN};
    // INT16_MIN in hundredths prints as -327.680000, while rpm stays whole. The length is 35 + 2 *
    // 31 + 20 * 12 + 2 = 339, the most a line buffer must hold besides the NUL.
    const std::string expected = "-2147483648,-327.680000,-327.680000" +
                                 Repeat(",-327.680000,-327.680000,-32768", 2) +
                                 Repeat(",-327.680000", 20) + "\r\n";
    const std::string line = Line(LogRecord::FromValues(v));
    EXPECT_EQ(line, expected);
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
    // Volts count up in hundredths and amps down in whole units: i = 9 stores 10 and -1000,
    // printed as 0.100000 and -10.000000.
    for (int i = 0; i < 10; ++i) v.dc[static_cast<std::size_t>(i)] = {static_cast<std::int16_t>(i + 1), static_cast<std::int16_t>(-(i + 1) * 100)};
    const std::string expected =
        "123456,21.500000,12.750000,230.000000,1.500000,1500,-230.000000,-1.500000,-1,"
        "0.010000,-1.000000,0.020000,-2.000000,0.030000,-3.000000,0.040000,-4.000000,"
        "0.050000,-5.000000,0.060000,-6.000000,0.070000,-7.000000,0.080000,-8.000000,"
        "0.090000,-9.000000,0.100000,-10.000000\r\n";
    EXPECT_EQ(Line(LogRecord::FromValues(v)), expected);
}

TEST(CsvLine, RpmAndRuntimeAreSignExtended) {
    LogRecord r = testing::RecordOfBytes(0xFF);
    const std::string line = Line(r);
    EXPECT_EQ(line.substr(0, 3), "-1,");
    // All bits set is -1 in every field: -0.010000 where scaled, -1 for rpm. Reading rpm as
    // unsigned would print 65535.
    EXPECT_NE(line.find(",-0.010000,-0.010000,-1,"), std::string::npos) << line;
    EXPECT_EQ(line.find("65535"), std::string::npos) << line;
}

TEST(CsvLine, FirstFourBytesNeverChangeTheLine) {
    for (const auto& record : testing::VariedRecords(50)) {
        LogRecord changed = record;
        changed.bytes[0] ^= 0xFF;
        changed.bytes[1] ^= 0x5A;
        changed.bytes[2] += 1;
        changed.bytes[3] = 0x80;
        EXPECT_EQ(Line(changed), Line(record));
    }
}

TEST(CsvLine, MatchesTheSnprintfReferenceOnVariedRecords) {
    for (const auto& record : testing::VariedRecords(5000)) {
        // ASSERT stops at the first mismatch, which keeps one formatting error from being reported
        // thousands of times.
        ASSERT_EQ(Line(record), reference::LineWithSnprintf(record));
    }
}

// A GUI toolkit switches the C library to the user's locale at start; a decimal comma must
// never reach the file.
TEST(CsvLine, GermanLocaleStillWritesDecimalPoints) {
    // Copied into a string because a later setlocale call may overwrite the text it returned.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(::setenv("LC_ALL", "de_DE.UTF-8", 1), -1);
    const char* active = std::setlocale(LC_ALL, "");
    ::unsetenv("LC_ALL");
    // A failed setlocale leaves the locale as it was, so returning here leaves nothing to restore.
    ASSERT_NE(active, nullptr) << "the de_DE.UTF-8 locale is not installed (scripts/deps.sh installs it)";

    char viaPrintf[32];
    // The control: only if printf itself writes a comma under this locale does a decimal point in
    // the line prove anything.
    std::snprintf(viaPrintf, sizeof viaPrintf, "%f", 12.34);
    const std::string line = Line(LogRecord::FromValues(LogValues{.temperature = 1234}));
    std::setlocale(LC_ALL, saved.c_str());

    EXPECT_STREQ(viaPrintf, "12,340000") << "the locale really uses a decimal comma";
    EXPECT_EQ(line.substr(0, 19), "0,12.340000,0.00000");
}

}  // namespace
}  // namespace kx470
