// SPDX-License-Identifier: GPL-3.0-or-later
// Parsing a file's contents from memory: the variants a spreadsheet produces, the number forms
// it may write, and every kind of malformed input with the message it must give. Every input is
// also parsed as if it came in small blocks, which must not change any result.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "logfile/CsvReader.h"
#include "tests/support/CsvExpectations.h"
#include "tests/support/RecordColumns.h"
#include "tests/support/RecordFixtures.h"

namespace kx470 {
namespace {

using test::ColumnsDifference;
using test::ColumnsOf;
using test::ExpectedCsv;

// Feeds CSV text from memory to ParseCsv and checks the columns or the exact error that comes
// back. Small builders put the inputs together: Header and LineWith make lines with one chosen
// fault or number form, and AsSpreadsheetSaves rewrites a written file as a saved copy. Most tests
// then go through Parse, which parses the same input once in a single block and again for each
// size in kBlockSizes, and uses ResultDifference to demand identical outcomes. The test of the
// per-block callback calls ParseCsv itself, because it looks at what is told between blocks.
const std::string kName = "data.csv";
// The three bytes of the UTF-8 byte-order mark, which the reader must skip at the start of the
// input and also at the start of a later line, where files were joined.
const std::string kBom = "\xEF\xBB\xBF";

// Field positions in a line (0-based; the column number is one more).
constexpr std::size_t kRuntime = 0, kTemperature = 1, kBattery = 2, kAc1Amps = 4, kAc1Rpm = 5, kAc2Volts = 6,
                      kAc2Rpm = 8, kDc10Amps = 28;

// No records leave just the header line with its CR LF; callers that want it bare cut off two
// bytes.
std::string Header() { return ExpectedCsv({}); }

// Block sizes that cut lines everywhere: within the byte-order mark, the CR LF, a number's
// eight-byte window and the line-length limit, and not at all.
constexpr std::size_t kBlockSizes[] = {1, 2, 7, 64, 4097, kCsvReadBlockSize};

// Returns an empty string when both results agree, otherwise a text for the failure message.
// Errors are compared part by part and not only by message, so a differing error number or
// cancelled flag, which the text need not show, is found as well.
std::string ResultDifference(const CsvReadResult& actual, const CsvReadResult& expected) {
    const auto* actualError = std::get_if<CsvReadError>(&actual);
    const auto* expectedError = std::get_if<CsvReadError>(&expected);
    if ((actualError == nullptr) != (expectedError == nullptr)) {
        return actualError ? "error " + actualError->message() : "read where " + expectedError->message();
    }
    // Past the check above both hold the same alternative, so the std::get calls here cannot
    // throw.
    if (actualError == nullptr) return ColumnsDifference(std::get<LogColumns>(actual), std::get<LogColumns>(expected));
    const bool same =
        actualError->message() == expectedError->message() && actualError->file == expectedError->file &&
        actualError->line == expectedError->line && actualError->column == expectedError->column &&
        actualError->columnName == expectedError->columnName && actualError->what == expectedError->what &&
        actualError->errorNumber == expectedError->errorNumber && actualError->cancelled == expectedError->cancelled;
    return same ? "" : actualError->message() + " where " + expectedError->message();
}

// ParseCsv's result for input in one block, after checking that every other block size gives
// the same.
CsvReadResult Parse(const std::string& input, std::size_t maxRecords = kCsvMaxRecords) {
    // One more than the input's length puts everything in a single block, and keeps the block size
    // above 0 for empty input.
    CsvReadResult whole = ParseCsv(input, kName, maxRecords, input.size() + 1);
    for (const std::size_t blockSize : kBlockSizes) {
        EXPECT_EQ(ResultDifference(ParseCsv(input, kName, maxRecords, blockSize), whole), "")
            << "in blocks of " << blockSize << " bytes";
    }
    return whole;
}

std::string Join(const std::vector<std::string>& fields) {
    std::string line;
    // A comma is added only once the line holds text, so the first field must not be empty.
    for (const std::string& f : fields) line += (line.empty() ? "" : ",") + f;
    return line + "\r\n";
}

// A record line of zeros with one field replaced.
std::string LineWith(std::size_t field, const std::string& text) {
    // The run time and 28 channels. Left unchanged, the line is 29 zeros, 28 commas and CR LF, 59
    // bytes.
    std::vector<std::string> fields(29, "0");
    fields[field] = text;
    return Join(fields);
}

std::string LineOfFields(std::size_t count) { return Join(std::vector<std::string>(count, "0")); }

std::string Replace(std::string s, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text. Otherwise a replacement that contains the text
    // looked for, such as an extra column put before CR LF, would be found again and again without
    // end.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// "12.340000" -> "12.34", "-0.500000" -> "-0.5", "12.000000" -> "12", as a spreadsheet saves them.
std::string Shortened(std::string field) {
    // Without this, a whole number such as 1500 would lose its zeros and become 15. With a point
    // present, the loop below stops at the point at the latest.
    if (field.find('.') == std::string::npos) return field;
    while (field.back() == '0') field.pop_back();
    // 12.000000 is down to "12." here and loses the point too.
    if (field.back() == '.') field.pop_back();
    return field;
}

// What saving the file again in a spreadsheet gives: a byte-order mark, LF line ends, no final
// line end, header names without their leading spaces and numbers without trailing zeros.
std::string AsSpreadsheetSaves(const std::string& csv) {
    std::string out = kBom;
    std::size_t start = 0;
    bool header = true;
    // Each line of csv has to end in CR LF: end + 2 is the next start, and after the last line it
    // equals the size and ends the loop.
    while (start < csv.size()) {
        const std::size_t end = csv.find("\r\n", start);
        const std::string line = csv.substr(start, end - start);
        // Written before every line but the first, so the output has no line end after its last
        // line.
        if (start != 0) out += '\n';
        if (header) {
            out += Replace(line, ", ", ",");
            header = false;
        } else {
            std::size_t fieldStart = 0;
            for (;;) {
                const std::size_t comma = line.find(',', fieldStart);
                // At the last field comma is npos, and the length that gives reaches past the end,
                // so substr takes the rest of the line.
                out += Shortened(line.substr(fieldStart, comma - fieldStart));
                if (comma == std::string::npos) break;
                out += ',';
                fieldStart = comma + 1;
            }
        }
        start = end + 2;
    }
    return out;
}

// The extreme records come first, so the tests that split off the first ten have them in the first
// part. With the 40 varied ones there are 44.
std::vector<LogRecord> VariantRecords() {
    LogValues lowest;
    lowest.runtime = INT32_MIN;
    lowest.temperature = lowest.battery = INT16_MIN;
    for (auto& ac : lowest.ac) ac = {INT16_MIN, INT16_MIN, INT16_MIN};
    for (auto& dc : lowest.dc) dc = {INT16_MIN, INT16_MIN};
    LogValues highest;
    highest.runtime = INT32_MAX;
    highest.temperature = highest.battery = INT16_MAX;
    for (auto& ac : highest.ac) ac = {INT16_MAX, INT16_MAX, INT16_MAX};
    for (auto& dc : highest.dc) dc = {INT16_MAX, INT16_MAX};
    std::vector<LogRecord> records = {test::RecordOfBytes(0), test::RecordOfBytes(0xFF), LogRecord::FromValues(lowest),
                                      LogRecord::FromValues(highest)};
    for (const LogRecord& r : test::VariedRecords(40)) records.push_back(r);
    return records;
}

TEST(CsvReader, ReadsTheFileAsWrittenAndAsSpreadsheetsSaveIt) {
    const auto records = VariantRecords();
    const std::vector<LogRecord> firstTen(records.begin(), records.begin() + 10);
    const std::vector<LogRecord> rest(records.begin() + 10, records.end());
    const std::string written = ExpectedCsv(records);

    // Each input holds the same 44 records in the same order, so one expected result serves them.
    // In joined files a second header, with a byte-order mark before it in the spreadsheet case,
    // has to be skipped and not taken for a record. The LF added there supplies the final line end
    // that the saved copy lacks.
    const struct {
        const char* name;
        std::string input;
    } cases[] = {
        {"as written", written},
        {"LF line ends", Replace(written, "\r\n", "\n")},
        {"no final line end", written.substr(0, written.size() - 2)},
        {"byte-order mark", kBom + written},
        {"saved by a spreadsheet", AsSpreadsheetSaves(written)},
        {"trailing blank lines", written + "\r\n\r\n\n"},
        {"two downloads concatenated", ExpectedCsv(firstTen) + ExpectedCsv(rest)},
        {"download followed by an empty one", written + Header()},
        {"spreadsheet copy appended",
         AsSpreadsheetSaves(ExpectedCsv(firstTen)) + "\n" + AsSpreadsheetSaves(ExpectedCsv(rest))},
    };
    const LogColumns expected = ColumnsOf(records);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CsvReadResult result = Parse(c.input);
        const auto* error = std::get_if<CsvReadError>(&result);
        // error is dereferenced only if the assertion fails, and then it is not null.
        ASSERT_EQ(error, nullptr) << c.name << ": " << error->message();
        EXPECT_EQ(ColumnsDifference(std::get<LogColumns>(result), expected), "") << c.name;
    }
}

// The records told after each block are the file's first records, as the result has them and
// never told again differently, however the blocks cut the lines; a file wrong further on
// tells only records before the wrong line.
TEST(CsvReader, TellsTheRecordsReadAfterEachBlock) {
    const auto records = VariantRecords();
    const std::vector<LogRecord> firstTen(records.begin(), records.begin() + 10);
    const std::vector<LogRecord> rest(records.begin() + 10, records.end());
    const LogColumns expected = ColumnsOf(records);
    const std::string good = ExpectedCsv(firstTen) + ExpectedCsv(rest);
    // The 22nd record's temperature is no number.
    std::string bad = ExpectedCsv(records);
    std::size_t at = 0;
    for (int line = 0; line < 22; ++line) at = bad.find('\n', at) + 1;
    bad.insert(bad.find(',', at) + 1, "x");
    for (const auto& [input, told] : {std::pair{good, records.size()}, std::pair{bad, std::size_t{21}}}) {
        for (const std::size_t blockSize : kBlockSizes) {
            SCOPED_TRACE(blockSize);
            std::size_t seen = 0;
            // The callback gathers its findings as text, so a failure shows as one message for
            // each block size and not one for each value.
            std::string wrong;
            const CsvReadResult result =
                ParseCsv(input, kName, kCsvMaxRecords, blockSize, [&](const LogColumns& columns, std::size_t n) {
                    if (n < seen) wrong += "fewer records than before; ";
                    // Records already checked after earlier blocks are checked again, which shows
                    // that later blocks leave them unchanged. The second bound keeps expected from
                    // being read past its end if too many are told.
                    for (std::size_t r = 0; r < n && r < expected.size(); ++r) {
                        bool same = columns.runtime[r] == expected.runtime[r];
                        for (std::size_t c = 0; c < kChannelCount; ++c)
                            same = same && columns.channels[c][r] == expected.channels[c][r];
                        if (!same) wrong += "record " + std::to_string(r + 1) + " differs; ";
                    }
                    seen = n;
                });
            EXPECT_EQ(wrong, "");
            // All of a good file; of the other, what the blocks before the wrong line held.
            if (told == records.size()) {
                EXPECT_EQ(seen, told);
            } else {
                // If one block reaches from the start to the wrong line, nothing need be told at
                // all, so only an upper bound is checked.
                EXPECT_LE(seen, told);
            }
            EXPECT_EQ(std::holds_alternative<LogColumns>(result), told == records.size());
        }
    }
}

TEST(CsvReader, HeaderWithoutRecordsIsAnEmptyLog) {
    const std::string header = Header();
    // The cases include a header without its line end, blank lines after it and a header repeated
    // directly. Each gives zero records and no error.
    const std::string cases[] = {header, header.substr(0, header.size() - 2), kBom + header, header + "\r\n\r\n",
                                 header + header};
    for (const std::string& input : cases) {
        const CsvReadResult result = Parse(input);
        ASSERT_TRUE(std::holds_alternative<LogColumns>(result)) << std::get<CsvReadError>(result).message();
        EXPECT_EQ(ColumnsDifference(std::get<LogColumns>(result), LogColumns{}), "");
    }
}

TEST(CsvReader, NumberFormsReadAsTheValueTheyWrite) {
    // Values are in the unit LogColumns stores: hundredths for temperature and amps, so 12.3 is
    // 1230, and whole numbers for rpm and run time. Zeros in front of the number or past the
    // second decimal carry no value and are accepted at the lengths tried here.
    const struct {
        std::size_t field;
        const char* text;
        std::int32_t value;
    } cases[] = {
        {kTemperature, "12.34", 1234},
        {kTemperature, "12.3", 1230},
        {kTemperature, "12", 1200},
        {kTemperature, "-0.5", -50},
        {kTemperature, "+1.00", 100},
        {kTemperature, ".5", 50},
        {kTemperature, "5.", 500},
        {kTemperature, "-.01", -1},
        {kTemperature, "-0", 0},
        {kTemperature, "007.50", 750},
        {kTemperature, "12.340000000000", 1234},
        {kDc10Amps, "327.67", 32767},
        {kDc10Amps, "-327.68", -32768},
        {kDc10Amps, "-327.680000", -32768},
        {kAc1Rpm, "5", 5},
        {kAc1Rpm, "5.000000", 5},
        {kAc1Rpm, "+5", 5},
        {kAc1Rpm, "5.", 5},
        {kAc1Rpm, "-32768", -32768},
        {kAc2Rpm, "32767", 32767},
        {kRuntime, "2147483647", INT32_MAX},
        {kRuntime, "-2147483648", INT32_MIN},
        {kRuntime, "12.0", 12},
        // Digit runs around eight characters, the width scanned at once.
        {kRuntime, "1234567", 1234567},
        {kRuntime, "12345678", 12345678},
        {kRuntime, "-123456789", -123456789},
        {kRuntime, "0000000000000000000012", 12},
        {kTemperature, "0.1000000", 10},
        {kTemperature, "0.10000000", 10},
        {kTemperature, "-1.0000000000", -100},
        {kTemperature, "0000000000000000000001.5", 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const CsvReadResult result = Parse(Header() + LineWith(c.field, c.text));
        const auto* columns = std::get_if<LogColumns>(&result);
        ASSERT_NE(columns, nullptr) << c.text << ": " << std::get<CsvReadError>(result).message();
        ASSERT_EQ(columns->size(), 1u);
        // Run time has its own column and is not among the channels, so field 28 is channel 27.
        const std::int32_t read = c.field == kRuntime ? columns->runtime[0] : columns->channels[c.field - 1][0];
        EXPECT_EQ(read, c.value) << "field " << c.field << " \"" << c.text << "\"";
    }
}

TEST(CsvReader, MalformedInputNamesFileLineColumnAndWhatWasExpected) {
    const std::string header = Header();
    const std::string zeros = LineWith(kRuntime, "0");
    std::string wrongName = header;
    wrongName.replace(wrongName.find("temperature"), 11, "temp");
    // Long but legal as a line: with the x and the other 28 fields it is 3057 bytes, under the
    // limit of 4096, so the field itself is what fails.
    const std::string hugeField(3000, '7');

    // A decimal comma splits 12,34 into two fields, hence 30 found. The case without a line end
    // cuts LineWith's result to 59 bytes: 28 zeros, 28 commas and the three characters of 1.x,
    // leaving off CR LF.
    const struct {
        const char* name;
        // A std::string and not a C string, because two cases contain NUL bytes and are built with
        // an explicit length. Their literals are split so that the character after the escape is
        // not read as one more digit of it.
        std::string input;
        std::size_t line;
        std::size_t column;
        std::string message;
        std::size_t maxRecords = kCsvMaxRecords;
    } cases[] = {
        {"empty file", "", 0, 0, "data.csv: is empty, expected the header line"},
        {"byte-order mark only", kBom, 0, 0, "data.csv: is empty, expected the header line"},
        {"misspelt header name", wrongName, 1, 2,
         "data.csv, line 1, column 2 (temperature): wrong header: \"temp\" found, \"temperature\" expected"},
        {"header missing its last column", header.substr(0, header.rfind(',')) + "\r\n", 1, 0,
         "data.csv, line 1: wrong header: 28 fields found, 29 expected"},
        {"header with a column too many", Replace(header, "\r\n", ",extra\r\n"), 1, 0,
         "data.csv, line 1: wrong header: 30 fields found, 29 expected"},
        {"no header, records only", zeros, 1, 1,
         "data.csv, line 1, column 1 (runtime): wrong header: \"0\" found, \"runtime\" expected"},
        {"binary file",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0",
                     9),
         1, 1,
         "data.csv, line 1, column 1 (runtime): wrong header: \"\\x7FELF\\x02\\x01\\x01\\x00\\x00\" found, \"runtime\" "
         "expected"},
        {"28 fields", header + zeros + LineOfFields(28), 3, 0, "data.csv, line 3: 28 fields found, 29 expected"},
        {"30 fields", header + LineOfFields(30), 2, 0, "data.csv, line 2: 30 fields found, 29 expected"},
        {"one field", header + "12\r\n", 2, 0, "data.csv, line 2: 1 field found, 29 expected"},
        {"decimal comma", header + LineWith(kTemperature, "12,34"), 2, 0,
         "data.csv, line 2: 30 fields found, 29 expected"},
        {"letters", header + LineWith(kAc1Amps, "abc"), 2, 5,
         "data.csv, line 2, column 5 (ac1 amps): \"abc\" is not a number"},
        {"trailing letter", header + LineWith(kAc1Amps, "12.3x"), 2, 5,
         "data.csv, line 2, column 5 (ac1 amps): \"12.3x\" is not a number"},
        {"sign only", header + LineWith(kBattery, "-"), 2, 3,
         "data.csv, line 2, column 3 (battery): \"-\" is not a number"},
        {"two points", header + LineWith(kBattery, "1.2.3"), 2, 3,
         "data.csv, line 2, column 3 (battery): \"1.2.3\" is not a number"},
        {"exponent", header + LineWith(kBattery, "1e2"), 2, 3,
         "data.csv, line 2, column 3 (battery): \"1e2\" is not a number"},
        {"space before a number", header + LineWith(kBattery, " 1.00"), 2, 3,
         "data.csv, line 2, column 3 (battery): \" 1.00\" is not a number"},
        {"quoted number", header + LineWith(kBattery, "\"1.00\""), 2, 3,
         "data.csv, line 2, column 3 (battery): \"\\\"1.00\\\"\" is not a number"},
        {"finer than hundredths", header + LineWith(kTemperature, "1.234"), 2, 2,
         "data.csv, line 2, column 2 (temperature): \"1.234\" has more precision than hundredths (0.01)"},
        {"finer far behind zeros", header + LineWith(kTemperature, "1.2300001"), 2, 2,
         "data.csv, line 2, column 2 (temperature): \"1.2300001\" has more precision than hundredths (0.01)"},
        {"scaled above range", header + LineWith(kDc10Amps, "327.68"), 2, 29,
         "data.csv, line 2, column 29 (dc10 amps): \"327.68\" is outside -327.68..327.67"},
        {"scaled below range", header + LineWith(kBattery, "-327.69"), 2, 3,
         "data.csv, line 2, column 3 (battery): \"-327.69\" is outside -327.68..327.67"},
        {"scaled with many digits", header + LineWith(kBattery, "99999999999999999999999"), 2, 3,
         "data.csv, line 2, column 3 (battery): \"99999999999999999999999\" is outside -327.68..327.67"},
        {"rpm above range", header + LineWith(kAc2Rpm, "32768"), 2, 9,
         "data.csv, line 2, column 9 (ac2 rpm): \"32768\" is outside -32768..32767"},
        {"rpm below range", header + LineWith(kAc1Rpm, "-32769"), 2, 6,
         "data.csv, line 2, column 6 (ac1 rpm): \"-32769\" is outside -32768..32767"},
        {"rpm with seven digits", header + LineWith(kAc1Rpm, "1234567"), 2, 6,
         "data.csv, line 2, column 6 (ac1 rpm): \"1234567\" is outside -32768..32767"},
        {"non-zero seventh decimal", header + LineWith(kBattery, "0.1000001"), 2, 3,
         "data.csv, line 2, column 3 (battery): \"0.1000001\" has more precision than hundredths (0.01)"},
        {"error on a last line without line end", header + zeros + LineWith(kDc10Amps, "1.x").substr(0, 59), 3, 29,
         "data.csv, line 3, column 29 (dc10 amps): \"1.x\" is not a number"},
        {"rpm not whole", header + LineWith(kAc1Rpm, "5.5"), 2, 6,
         "data.csv, line 2, column 6 (ac1 rpm): \"5.5\" is not a whole number"},
        {"runtime above range", header + LineWith(kRuntime, "2147483648"), 2, 1,
         "data.csv, line 2, column 1 (runtime): \"2147483648\" is outside -2147483648..2147483647"},
        {"runtime below range", header + LineWith(kRuntime, "-2147483649"), 2, 1,
         "data.csv, line 2, column 1 (runtime): \"-2147483649\" is outside -2147483648..2147483647"},
        {"empty field", header + LineWith(kAc2Volts, ""), 2, 7,
         "data.csv, line 2, column 7 (ac2 volts): empty field, expected a number"},
        {"empty last field", header + LineWith(kDc10Amps, ""), 2, 29,
         "data.csv, line 2, column 29 (dc10 amps): empty field, expected a number"},
        {"embedded NUL",
         header + LineWith(kTemperature, std::string("1\0"
                                                     "5",
                                                     3)),
         2, 2, "data.csv, line 2, column 2 (temperature): \"1\\x005\" is not a number"},
        {"CR inside a line", header + LineWith(kTemperature, "1\r5"), 2, 2,
         "data.csv, line 2, column 2 (temperature): \"1\\x0D5\" is not a number"},
        {"huge line", header + std::string(100000, '1') + "\r\n", 2, 0,
         "data.csv, line 2: line longer than 4096 bytes"},
        {"huge header", std::string(5000, 'r'), 1, 0, "data.csv, line 1: line longer than 4096 bytes"},
        {"long field is cut short in the message", header + LineWith(kBattery, hugeField + "x"), 2, 3,
         "data.csv, line 2, column 3 (battery): \"" + hugeField.substr(0, 40) + "...\" is not a number"},
        {"empty line between records", header + zeros + "\r\n" + zeros, 3, 0,
         "data.csv, line 3: empty line between records"},
        {"blank line right after the header", header + "\n" + zeros, 2, 0,
         "data.csv, line 2: empty line between records"},
        {"misspelt repeated header", header + zeros + Replace(header, "battery", "batery"), 3, 3,
         "data.csv, line 3, column 3 (battery): wrong header: \"batery\" found, \"battery\" expected"},
        {"more records than allowed", header + zeros + zeros + header + zeros, 5, 0,
         "data.csv, line 5: more than 2 records, too many for one file", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CsvReadResult result = Parse(c.input, c.maxRecords);
        const auto* error = std::get_if<CsvReadError>(&result);
        ASSERT_NE(error, nullptr) << c.name << ": read without an error";
        EXPECT_EQ(error->message(), c.message) << c.name;
        EXPECT_EQ(error->file, kName) << c.name;
        EXPECT_EQ(error->line, c.line) << c.name;
        EXPECT_EQ(error->column, c.column) << c.name;
        // Column 1 is the run time and columns 2 to 29 are channels 0 to 27; with no column the
        // name is empty.
        EXPECT_EQ(error->columnName, c.column == 0   ? ""
                                     : c.column == 1 ? "runtime"
                                                     : kChannels[c.column - 2].name)
            << c.name;
        // The member what holds the message without its file and place, so the full message has to
        // end with it.
        EXPECT_TRUE(c.message.ends_with(": " + error->what)) << c.name;
        EXPECT_EQ(error->errorNumber, 0) << c.name;
    }
}

// The limit counts the line without its byte-order mark and CR LF, wherever the blocks cut it:
// a line read in pieces is rejected as soon as it is known to be too long, and not before.
TEST(CsvReader, LineLengthLimitHoldsWhereverBlocksEnd) {
    const std::string header = Header();
    const std::string headerNames = header.substr(0, header.size() - 2);
    const std::string zeros = LineWith(kRuntime, "0");
    // A valid record line of exactly length bytes without its line end: leading zeros added.
    const auto record = [&](std::size_t length) {
        // The bare zero line is 57 bytes, so a length of 4096 puts 4039 more zeros in front of its
        // first field. The run time is still 0 and there are still 29 fields; only the length
        // changes.
        return std::string(length - (zeros.size() - 2), '0') + zeros.substr(0, zeros.size() - 2);
    };
    const auto headerOf = [&](std::size_t length) {
        // Spaces after the last name are accepted, so they can fill the header up. length must not
        // be below the bare header's, since the subtraction is unsigned.
        return headerNames + std::string(length - headerNames.size(), ' ');
    };
    const std::string tooLong2 = "data.csv, line 2: line longer than 4096 bytes";

    const struct {
        const char* name;
        std::string input;
        std::string message;  // empty: reads, with one record
    } cases[] = {
        {"longest record line", header + record(4096) + "\r\n", ""},
        {"longest record line after a byte-order mark", header + kBom + record(4096) + "\r\n", ""},
        {"longest last line, CR but no LF", header + kBom + record(4096) + "\r", ""},
        {"longest header line", kBom + headerOf(4096) + "\r\n" + zeros, ""},
        {"record line a byte too long", header + record(4097) + "\n", tooLong2},
        {"a byte too long after a byte-order mark", header + kBom + record(4097) + "\r\n", tooLong2},
        {"last line a byte too long", header + kBom + record(4097) + "\r", tooLong2},
        {"header line a byte too long", kBom + headerOf(4097) + "\r\n" + zeros,
         "data.csv, line 1: line longer than 4096 bytes"},
        {"two CRs before the LF", header + record(4096) + "\r\r\n", tooLong2},
        {"long run of line ends", header + zeros + std::string(10000, '\r') + "\n",
         "data.csv, line 3: line longer than 4096 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CsvReadResult result = Parse(c.input);
        if (c.message.empty()) {
            ASSERT_TRUE(std::holds_alternative<LogColumns>(result)) << std::get<CsvReadError>(result).message();
            // Each reading case holds one record, so a padded line must be neither dropped nor
            // read twice.
            EXPECT_EQ(std::get<LogColumns>(result).size(), 1u);
        } else {
            ASSERT_TRUE(std::holds_alternative<CsvReadError>(result));
            EXPECT_EQ(std::get<CsvReadError>(result).message(), c.message);
        }
    }
}

}  // namespace
}  // namespace kx470
