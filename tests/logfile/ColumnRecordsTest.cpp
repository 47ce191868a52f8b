// SPDX-License-Identifier: GPL-3.0-or-later
// A range of a file's columns written again: the header and the very lines of the file that
// was read, and a file the reader reads back to those records. Records turned into columns as
// the reader reads their file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "logfile/ColumnRecords.h"
#include "logfile/CsvReader.h"
#include "logfile/CsvWriter.h"
#include "sim/VirtualLogger.h"
#include "tests/support/CsvExpectations.h"
#include "tests/support/RecordColumns.h"
#include "tests/support/RecordFixtures.h"
#include "tests/support/ScratchDir.h"

namespace kx470 {
namespace {

// The lines of a file, each with its CR LF.
std::vector<std::string> LinesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find('\n', at);
        lines.push_back(bytes.substr(at, end - at + 1));
        at = end + 1;
    }
    return lines;
}

LogColumns Read(const std::string& path) {
    auto read = ReadCsvFile(path);
    if (const auto* error = std::get_if<CsvReadError>(&read)) ADD_FAILURE() << error->message();
    return std::get_if<LogColumns>(&read) ? std::get<LogColumns>(read) : LogColumns{};
}

struct RangeCase {
    const char* name;
    bool generated;  // the virtual logger's records, else bytes that reach every sign and size
    std::size_t records;
    std::size_t first;
    std::size_t last;
};

TEST(ColumnRecords, ARangeIsWrittenAsTheVeryLinesOfTheFileItWasReadFrom) {
    const RangeCase cases[] = {
        {"whole file", true, 300, 0, 300},     {"middle", true, 300, 120, 187},
        {"first record", true, 300, 0, 1},     {"last record", true, 300, 299, 300},
        {"no records", true, 300, 40, 40},     {"varied, middle", false, 500, 3, 498},
        {"over a batch", true, 2500, 7, 2400},
    };
    const test::ScratchDir dir("kx470-range");
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto records =
            c.generated ? VirtualLogger::GenerateRecords(static_cast<int>(c.records)) : test::VariedRecords(c.records);
        const std::string source = (dir.path() / "source.csv").string();
        const std::string range = (dir.path() / "range.csv").string();
        WriteCsvFile(source, records);
        const LogColumns columns = Read(source);
        ASSERT_EQ(columns.size(), c.records);

        WriteCsvRange(range, columns, c.first, c.last);

        const std::vector<std::string> lines = LinesOf(test::ReadFileBytes(source));
        std::string expected = lines.front();
        for (std::size_t i = c.first; i < c.last; ++i) expected += lines[1 + i];
        EXPECT_EQ(test::ReadFileBytes(range), expected);
        const LogColumns back = Read(range);
        ASSERT_EQ(back.size(), c.last - c.first);
        for (std::size_t i = c.first; i < c.last; ++i) {
            EXPECT_EQ(back.runtime[i - c.first], columns.runtime[i]);
            for (std::size_t ch = 0; ch < kChannelCount; ++ch)
                EXPECT_EQ(back.channels[ch][i - c.first], columns.channels[ch][i]) << kChannels[ch].name;
        }
    }
}

// Random bytes reach every sign and size of every field; the records come in spans of uneven
// lengths, as a download's blocks do, onto columns that already hold some.
TEST(ColumnRecords, RecordsAppendedToColumnsAreWhatTheReaderReadsOfTheirFile) {
    const test::ScratchDir dir("kx470-append");
    const auto records = test::VariedRecords(700);
    const std::string path = (dir.path() / "varied.csv").string();
    WriteCsvFile(path, records);
    const LogColumns read = Read(path);

    LogColumns appended;
    const std::span<const LogRecord> all(records);
    for (std::size_t at = 0, length = 1; at < all.size(); at += length, length = length * 3 % 257 + 1)
        AppendToColumns(appended, all.subspan(at, std::min(length, all.size() - at)));
    EXPECT_EQ(test::ColumnsDifference(appended, read), "");
    AppendToColumns(appended, {});
    EXPECT_EQ(test::ColumnsDifference(appended, read), "") << "no records append nothing";
}

}  // namespace
}  // namespace kx470
