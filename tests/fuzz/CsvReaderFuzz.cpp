// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fuzz/CsvReaderFuzz.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "logfile/CsvReader.h"

namespace kx470::fuzz {
namespace {

// The reference reader types out its own limit and field count, so these stop the build when the
// two drift apart. The extra field is the run time, which is not a channel.
static_assert(kReferenceMaxLineLength == kCsvMaxLineLength);
static_assert(kReferenceFieldCount == 1 + kChannelCount);

// Beyond the 240 small block sizes: sizes around the line limit, so that a line of nearly 4096
// bytes straddles a block edge in every way, and a few others.
constexpr std::array<std::size_t, 15> kLargerBlockSizes{256,  300,  511,  512,  1000, 4094, 4095, 4096,
                                                        4097, 4098, 4100, 4101, 8191, 8192, 8193};
constexpr std::uint8_t kFirstLargerBlock = 240;
constexpr std::uint8_t kDefaultBlock = kFirstLargerBlock + kLargerBlockSizes.size();
// The first byte is used up exactly: 0 to 239 give sizes 1 to 240, 240 to 254 index the table, and
// 255 keeps the default. Adding a size to the table would leave no value for the default, and the
// build stops here.
static_assert(kDefaultBlock == 255);

// Half the inputs get a limit of 0 to 7 records, so that the limit is met often.
constexpr std::uint8_t kFirstDefaultLimit = 128;
constexpr std::size_t kSmallLimits = 8;

std::string Accepted(std::size_t records) {
    return "accepted, " + std::to_string(records) + (records == 1 ? " record" : " records");
}

std::string Describe(const CsvReadResult& result) {
    if (const auto* columns = std::get_if<LogColumns>(&result)) return Accepted(columns->size());
    return "rejected: " + std::get<CsvReadError>(result).message();
}

std::string Describe(const ReferenceResult& result) {
    if (result.accepted) return Accepted(result.records.size());
    return "rejected at line " + std::to_string(result.errorLine);
}

// Never returns, and the comparison depends on that: its later checks index and unpack data on the
// strength of the earlier ones.
[[noreturn]] void Disagree(const std::string& what, const CsvReadResult& reader, const ReferenceResult& reference,
                           std::string_view file, std::size_t maxRecords, std::size_t blockSize) {
    std::fprintf(stderr,
                 "CSV reader and reference reader disagree: %s\n"
                 "  reader:    %s\n"
                 "  reference: %s\n"
                 "  file of %zu bytes, read %zu bytes at a time, at most %zu records\n",
                 what.c_str(), Describe(reader).c_str(), Describe(reference).c_str(), file.size(), blockSize,
                 maxRecords);
    // The abort is what makes libFuzzer treat the input as a crash and keep it.
    std::abort();
}

// What logfile/README.md promises of every error: the file's name as given, a line and column
// in range, the column's name, no system error number (nothing was opened), and a message that
// is one line of printable text.
std::string ErrorFault(const CsvReadError& error, const std::string& name, std::size_t lines) {
    // Gives the first broken promise as text, or an empty string when there is none.
    if (error.file != name) return "the error names the file \"" + error.file + "\"";
    if (error.line > lines) return "the error's line is beyond the file's " + std::to_string(lines) + " lines";
    if (error.column > kReferenceFieldCount) return "the error's column is beyond the last";
    if (error.line == 0 && error.column != 0) return "the error names a column but no line";
    if (error.errorNumber != 0 || error.cancelled) return "the error claims a failed system call or a cancel";
    // Columns count from 1, and 0 means no column. The range check above has to come first, since
    // it keeps this index within 0 to 28.
    const std::string_view expectedName = error.column == 0 ? "" : kReferenceNames[error.column - 1];
    if (error.columnName != expectedName) return "the error's column name is \"" + error.columnName + "\"";
    if (error.what.empty()) return "the error does not say what is wrong";
    for (const char c : error.message()) {
        // Line breaks are caught too. A byte above 0x7F fails either way: as a negative value
        // below 0x20 where char is signed, otherwise as one above 0x7E.
        if (c < 0x20 || c > 0x7E) return "the message holds an unprintable byte";
    }
    return {};
}

}  // namespace

// The file in the result is a view into data, so it is valid only as long as the caller's buffer.
// Bytes 4 and 10 in front, for example, give blocks of 5 bytes and a limit of 10 % 8 = 2 records.
FuzzInput DecodeInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input{kCsvReadBlockSize, kCsvMaxRecords, {}};
    if (size >= 1) {
        const std::uint8_t b = data[0];
        if (b < kFirstLargerBlock) {
            input.blockSize = std::size_t{b} + 1;
        } else if (b < kDefaultBlock) {
            input.blockSize = kLargerBlockSizes[b - kFirstLargerBlock];
        }
    }
    if (size >= 2 && data[1] < kFirstDefaultLimit) input.maxRecords = data[1] % kSmallLimits;
    // An input of one byte has only the block size, and an empty one neither control byte; both
    // leave an empty file.
    const std::size_t control = size < 2 ? size : 2;
    input.file = std::string_view(reinterpret_cast<const char*>(data) + control, size - control);
    return input;
}

ReferenceResult CompareWithReference(std::string_view file, std::size_t maxRecords, std::size_t blockSize) {
    static const std::string kName = "fuzz.csv";
    const CsvReadResult reader = ParseCsv(file, kName, maxRecords, blockSize);
    ReferenceResult reference = ReadReference(file, maxRecords);
    const auto fail = [&](const std::string& what) { Disagree(what, reader, reference, file, maxRecords, blockSize); };

    if (const auto* error = std::get_if<CsvReadError>(&reader)) {
        if (reference.accepted) fail("only the reader rejects the file");
        if (error->line != reference.errorLine) fail("they reject different lines");
        // One more than the line feeds, so that a last line without a line end counts. It is an
        // upper bound: a file ending in a line feed gets one extra.
        const std::size_t lines = static_cast<std::size_t>(std::count(file.begin(), file.end(), '\n')) + 1;
        if (const std::string fault = ErrorFault(*error, kName, lines); !fault.empty()) fail(fault);
        return reference;
    }

    const auto& columns = std::get<LogColumns>(reader);
    if (!reference.accepted) fail("only the reference rejects the file");
    if (columns.size() != reference.records.size()) fail("they read different numbers of records");
    for (std::size_t c = 0; c < kChannelCount; ++c) {
        // The value loop below indexes every channel by record number, so equal lengths must be
        // established first.
        if (columns.channels[c].size() != columns.size()) fail("the columns differ in length");
    }
    for (std::size_t r = 0; r < columns.size(); ++r) {
        const auto& expected = reference.records[r];
        for (std::size_t f = 0; f < kReferenceFieldCount; ++f) {
            // Field 0 is the run time and field f is channel f - 1. Both are widened to 64 bits,
            // the type the reference stores.
            const std::int64_t value = f == 0 ? columns.runtime[r] : columns.channels[f - 1][r];
            if (value != expected[f]) {
                fail("record " + std::to_string(r + 1) + ", column " + std::to_string(f + 1) + " (" +
                     std::string(kReferenceNames[f]) + "): the reader has " + std::to_string(value) +
                     ", the reference " + std::to_string(expected[f]));
            }
        }
    }
    return reference;
}

}  // namespace kx470::fuzz

// Also called directly by the corpus check. The result is dropped because a disagreement never
// gets back here: it has already aborted the process.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const kx470::fuzz::FuzzInput input = kx470::fuzz::DecodeInput(data, size);
    kx470::fuzz::CompareWithReference(input.file, input.maxRecords, input.blockSize);
    return 0;
}
