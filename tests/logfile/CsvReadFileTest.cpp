// SPDX-License-Identifier: GPL-3.0-or-later
// Reading files: what WriteCsvFile wrote comes back value for value, files that cannot be read
// give the system's reason, and the reading options (cancel, progress, refusing pipes) act.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "logfile/CsvReader.h"
#include "logfile/CsvWriter.h"
#include "tests/support/CsvExpectations.h"
#include "tests/support/RecordColumns.h"
#include "tests/support/RecordFixtures.h"
#include "tests/support/ScratchDir.h"

namespace kx470 {
namespace {

namespace fs = std::filesystem;

// Checks ReadCsvFile against real files, pipes, folders and links in a scratch directory. The
// round-trip tests write records with WriteCsvFile, read them back and compare each column with
// the record's own values; others write prepared CSV text directly, to set up content or
// conditions of their own. The result is a variant, so tests first ask which alternative it holds:
// LogColumns for a file that was read, CsvReadError for one that was not. Where a pipe is read, a
// second thread does the writing, and it is joined before an assertion can leave the test.
class CsvReadFile : public ::testing::Test {
protected:
    // Writes records with WriteCsvFile, reads them back and compares each record's values,
    // taken from LogRecord's accessors, with what the reader put in each column.
    void ExpectRoundTrip(const std::vector<LogRecord>& records, const std::string& label,
                         std::size_t blockSize = kCsvReadBlockSize) {
        const std::string path = (dir / "round.csv").string();
        ASSERT_NO_THROW(WriteCsvFile(path, records));
        CsvReadOptions options;
        options.blockSize = blockSize;
        const CsvReadResult result = ReadCsvFile(path, options);
        const auto* columns = std::get_if<LogColumns>(&result);
        // The streamed message is evaluated only when the assertion fails, so std::get finds a
        // CsvReadError there and does not throw. An ASSERT in this helper returns from the helper
        // alone; a calling loop goes on with its next case.
        ASSERT_NE(columns, nullptr) << label << ": " << std::get<CsvReadError>(result).message();
        ASSERT_EQ(columns->size(), records.size()) << label;
        for (std::size_t i = 0; i < records.size(); ++i) {
            ASSERT_EQ(columns->runtime[i], records[i].runtime()) << label << ", record " << i;
            for (std::size_t c = 0; c < kChannelCount; ++c) {
                ASSERT_EQ(columns->channels[c][i], test::ChannelValue(records[i], c))
                    << label << ", record " << i << ", " << kChannels[c].name;
            }
        }
    }

    // Declared before dir, because members are initialised in this order and dir takes its path
    // from here.
    test::ScratchDir scratch{"kx470-read"};
    const fs::path dir = scratch.path();
};

// Puts one value into every field of a kind, so a single call makes a whole extreme record: scaled
// goes to temperature, battery, volts and amps as hundredths, while rpm is taken as a whole
// number.
LogRecord AllFields(std::int32_t runtime, std::int16_t scaled, std::int16_t rpm) {
    LogValues v;
    v.runtime = runtime;
    v.temperature = v.battery = scaled;
    for (auto& ac : v.ac) ac = {scaled, scaled, rpm};
    for (auto& dc : v.dc) dc = {scaled, scaled};
    return LogRecord::FromValues(v);
}

TEST_F(CsvReadFile, ExtremesComeBackExactly) {
    // With -1 the file says -0.010000: the whole part is 0, so the minus sign is all that tells it
    // from one hundredth. The same holds for -99, written -0.990000. Bytes of 0x80 give a run time
    // of -2139062144 and fields of -32640, or -326.400000 where scaled.
    const struct {
        const char* label;
        LogRecord record;
    } cases[] = {
        {"smallest", AllFields(INT32_MIN, INT16_MIN, INT16_MIN)},
        {"largest", AllFields(INT32_MAX, INT16_MAX, INT16_MAX)},
        {"minus one hundredth, rpm -1", AllFields(-1, -1, -1)},
        {"zero", AllFields(0, 0, 0)},
        {"one hundredth", AllFields(1, 1, 1)},
        {"just below a whole", AllFields(99, -99, 99)},
        {"all bytes 0xFF", test::RecordOfBytes(0xFF)},
        {"all bytes 0x80", test::RecordOfBytes(0x80)},
    };
    // A file with one record is under 700 bytes, so blocks of 1 and 7 cut its numbers and line
    // ends apart while 4097 takes it in one piece.
    for (const std::size_t blockSize : {std::size_t{1}, std::size_t{7}, std::size_t{4097}, kCsvReadBlockSize}) {
        SCOPED_TRACE("in blocks of " + std::to_string(blockSize) + " bytes");
        for (const auto& c : cases) ExpectRoundTrip({c.record}, c.label, blockSize);
    }
}

TEST_F(CsvReadFile, VariedRecordsComeBackExactly) { ExpectRoundTrip(test::VariedRecords(5000), "5000 varied records"); }

// A GUI toolkit switches the C library to the user's locale, where "," may be the decimal point.
TEST_F(CsvReadFile, GermanLocaleReadsTheSameValues) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
#if defined(_WIN32)
    // msvcrt takes no locale from the environment; Windows names it so.
    const char* active = std::setlocale(LC_ALL, "German_Germany.1252");
#else
    ASSERT_NE(::setenv("LC_ALL", "de_DE.UTF-8", 1), -1);
    const char* active = std::setlocale(LC_ALL, "");
    ::unsetenv("LC_ALL");
#endif
    // FAIL returns from the test, so the old locale is set before it.
    if (active == nullptr) {
        std::setlocale(LC_ALL, saved.c_str());
        FAIL() << "the de_DE.UTF-8 locale is not installed (scripts/deps.sh installs it)";
    }
    // A failed ASSERT inside ExpectRoundTrip returns only to here, so the locale is still restored
    // on the next line. The file is both written and read while the locale is active, which tests
    // both directions.
    ExpectRoundTrip(test::VariedRecords(300, 4711), "de_DE locale");
    std::setlocale(LC_ALL, saved.c_str());
}

#if !defined(_WIN32)  // Windows has no FIFOs among its files
TEST_F(CsvReadFile, PipeIsReadToItsEnd) {
    const fs::path fifo = dir / "pipe.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto records = test::VariedRecords(2000);  // several pipe buffers' worth
    const std::string content = test::ExpectedCsv(records);
    // Opening a FIFO for writing waits until a reader opens it, so the writer needs its own
    // thread. Its temporary stream closes at the end of the statement, and that close is the end
    // of file the reader waits for.
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << content; });
    const CsvReadResult result = ReadCsvFile(fifo.string());
    // Joined before the first ASSERT: leaving the test with a joinable thread would end the
    // process.
    writer.join();
    const auto* columns = std::get_if<LogColumns>(&result);
    ASSERT_NE(columns, nullptr) << std::get<CsvReadError>(result).message();
    EXPECT_EQ(test::ColumnsDifference(*columns, test::ColumnsOf(records)), "");
}
#endif

// The room for the columns is reserved from the size the file has when opened; records added
// while it is read are read as well.
TEST_F(CsvReadFile, FileGrowingWhileReadIsReadToItsEnd) {
    const std::string path = (dir / "growing.csv").string();
    const auto records = test::VariedRecords(3000);
    const std::string csv = test::ExpectedCsv(records);
    // Length of the part that exists when the file is opened; the rest of the same text is
    // appended later, so both pieces join into csv wherever the cut falls.
    const std::size_t firstBytes = test::ExpectedCsv(records, 10).size();
    std::ofstream(path, std::ios::binary) << csv.substr(0, firstBytes);

    CsvReadOptions options;
    options.blockSize = 1000;
    // The callback runs between blocks. exchange returns false only the first time, so the rest is
    // appended once; mutable lets the lambda change its own flag. The temporary stream is closed,
    // and its bytes written out, before the callback returns and the next block is read.
    options.progress = [&, appended = false](std::uint64_t, std::uint64_t) mutable {
        if (!std::exchange(appended, true))
            std::ofstream(path, std::ios::binary | std::ios::app) << csv.substr(firstBytes);
    };
    const CsvReadResult result = ReadCsvFile(path, options);
    const auto* columns = std::get_if<LogColumns>(&result);
    ASSERT_NE(columns, nullptr) << std::get<CsvReadError>(result).message();
    EXPECT_EQ(test::ColumnsDifference(*columns, test::ColumnsOf(records)), "");
}

#if !defined(_WIN32)  // Windows has no FIFOs among its files
// No block size or record limit is too large: they bound what is read and kept, not what is
// allocated up front.
TEST_F(CsvReadFile, UnboundedOptionsReadPipesAndFiles) {
    const auto records = test::VariedRecords(300);
    const std::string file = (dir / "file.csv").string();
    ASSERT_NO_THROW(WriteCsvFile(file, records));
    const fs::path fifo = dir / "pipe.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << test::ExpectedCsv(records); });

    CsvReadOptions options;
    options.blockSize = SIZE_MAX;
    options.maxRecords = SIZE_MAX;
    // The braces evaluate from left to right: the regular file is read first, while the writer
    // waits in its open until the second call opens the pipe.
    const CsvReadResult results[] = {ReadCsvFile(file, options), ReadCsvFile(fifo.string(), options)};
    writer.join();
    for (const CsvReadResult& result : results) {
        const auto* columns = std::get_if<LogColumns>(&result);
        ASSERT_NE(columns, nullptr) << std::get<CsvReadError>(result).message();
        EXPECT_EQ(test::ColumnsDifference(*columns, test::ColumnsOf(records)), "");
    }
}
#endif

TEST_F(CsvReadFile, FilesThatCannotBeReadGiveTheSystemsReason) {
    const fs::path unreadable = dir / "unreadable.csv";
    std::ofstream(unreadable) << "runtime";
    fs::permissions(unreadable, fs::perms::none);
#if defined(_WIN32)
    const bool root = true;  // no mode bits there that refuse a read
    const std::string nullDevice = "NUL";
#else
    const bool root = ::geteuid() == 0;  // root reads through mode bits
    const std::string nullDevice = "/dev/null";
#endif

    // strerror supplies the expected text because its wording differs between systems. On POSIX
    // systems a folder can be opened for reading but not read, so its message says "cannot read".
    // The null device is turned away without a failed system call, so its error number is 0.
    const struct {
        std::string path;
        int errorNumber;
        std::string what;
        bool applies = true;
    } cases[] = {
        {(dir / "missing.csv").string(), ENOENT, "cannot open: " + std::string(std::strerror(ENOENT))},
        {(dir / "missing" / "x.csv").string(), ENOENT, "cannot open: " + std::string(std::strerror(ENOENT))},
        {dir.string(), EISDIR, "cannot read: " + std::string(std::strerror(EISDIR))},
        {unreadable.string(), EACCES, "cannot open: " + std::string(std::strerror(EACCES)), !root},
        {nullDevice, 0, "is neither a regular file nor a pipe"},
        {"", ENOENT, "cannot open: " + std::string(std::strerror(ENOENT))},
    };
    for (const auto& c : cases) {
        if (!c.applies) continue;
        const CsvReadResult result = ReadCsvFile(c.path);
        const auto* error = std::get_if<CsvReadError>(&result);
        ASSERT_NE(error, nullptr) << c.path;
        EXPECT_EQ(error->message(), c.path + ": " + c.what);
        EXPECT_EQ(error->errorNumber, c.errorNumber) << c.path;
        // Lines and columns count from 1; 0 says that the error has no place in the file.
        EXPECT_EQ(error->line, 0u) << c.path;
        EXPECT_EQ(error->column, 0u) << c.path;
    }
}

TEST_F(CsvReadFile, EmptyFileAndMalformedFileNameThePath) {
    const fs::path empty = dir / "empty.csv";
    std::ofstream(empty).close();
    const fs::path bad = dir / "bad.csv";
    std::ofstream(bad, std::ios::binary) << test::ExpectedCsv({}) << "1,2\r\n";

    const struct {
        fs::path path;
        std::string message;
    } cases[] = {
        {empty, empty.string() + ": is empty, expected the header line"},
        {bad, bad.string() + ", line 2: 2 fields found, 29 expected"},
    };
    for (const auto& c : cases) {
        const CsvReadResult result = ReadCsvFile(c.path.string());
        ASSERT_TRUE(std::holds_alternative<CsvReadError>(result)) << c.path;
        EXPECT_EQ(std::get<CsvReadError>(result).message(), c.message);
    }
}

TEST_F(CsvReadFile, ProgressReportsEachBlockAndTheFileSize) {
    const std::string path = (dir / "progress.csv").string();
    const auto records = test::VariedRecords(50);
    ASSERT_NO_THROW(WriteCsvFile(path, records));
    const std::uint64_t size = fs::file_size(path);

    std::vector<std::uint64_t> reported;
    CsvReadOptions options;
    options.blockSize = 1000;
    options.progress = [&](std::uint64_t bytesRead, std::uint64_t fileBytes) {
        EXPECT_EQ(fileBytes, size);
        reported.push_back(bytesRead);
    };
    const CsvReadResult result = ReadCsvFile(path, options);
    ASSERT_TRUE(std::holds_alternative<LogColumns>(result)) << std::get<CsvReadError>(result).message();
    EXPECT_EQ(std::get<LogColumns>(result).size(), records.size());
    // Rounded up: 12345 bytes give 13 reports, the last one 12345. 13000 bytes also give 13, so
    // finding the end of the file must not add a report.
    ASSERT_EQ(reported.size(), (size + 999) / 1000);
    for (std::size_t i = 0; i < reported.size(); ++i)
        EXPECT_EQ(reported[i], std::min<std::uint64_t>((i + 1) * 1000, size));
}

TEST_F(CsvReadFile, CancelStopsBetweenBlocks) {
    const std::string path = (dir / "cancel.csv").string();
    ASSERT_NO_THROW(WriteCsvFile(path, test::VariedRecords(200)));

    // With 0 the flag is set before the call, so no block is read and lastRead stays 0. With 3000
    // the third report sets it, and the reader has to stop before a fourth block. 200 records take
    // at least 48200 bytes, so the file cannot end first.
    for (const std::uint64_t cancelAfter : {std::uint64_t{0}, std::uint64_t{3000}}) {
        std::atomic<bool> cancel{cancelAfter == 0};
        std::uint64_t lastRead = 0;
        CsvReadOptions options;
        options.cancel = &cancel;
        options.blockSize = 1000;
        options.progress = [&](std::uint64_t bytesRead, std::uint64_t) {
            lastRead = bytesRead;
            if (bytesRead >= cancelAfter) cancel = true;
        };
        const CsvReadResult result = ReadCsvFile(path, options);
        const auto* error = std::get_if<CsvReadError>(&result);
        ASSERT_NE(error, nullptr) << "cancelled after " << cancelAfter;
        EXPECT_TRUE(error->cancelled);
        EXPECT_EQ(error->message(), path + ": reading was cancelled");
        EXPECT_EQ(lastRead, cancelAfter);
    }

    // Errors of the file itself are not cancellations.
    const CsvReadResult missing = ReadCsvFile((dir / "missing.csv").string());
    ASSERT_TRUE(std::holds_alternative<CsvReadError>(missing));
    EXPECT_FALSE(std::get<CsvReadError>(missing).cancelled);
}

#if !defined(_WIN32)  // Windows has no FIFOs among its files
// No thread writes to this pipe. A plain blocking open for reading would wait for a writer and
// hang the test, so getting an error back at all is part of the check.
TEST_F(CsvReadFile, RefusingPipesNeverWaitsForAWriter) {
    const fs::path fifo = dir / "nobody-writes.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string file = (dir / "file.csv").string();
    ASSERT_NO_THROW(WriteCsvFile(file, test::VariedRecords(3)));

    CsvReadOptions options;
    options.refusePipes = true;
    // The null device gets a different message here than without refusePipes, since a pipe is no
    // longer accepted either. A folder gives the same one in both modes, and a regular file still
    // reads.
    const struct {
        std::string path;
        std::string message;  // empty: reads
    } cases[] = {
        {fifo.string(), fifo.string() + ": is a pipe, not a file"},
        {"/dev/null", "/dev/null: is not a regular file"},
        {dir.string(), dir.string() + ": cannot read: " + std::strerror(EISDIR)},
        {file, ""},
    };
    for (const auto& c : cases) {
        const CsvReadResult result = ReadCsvFile(c.path, options);
        if (c.message.empty()) {
            ASSERT_TRUE(std::holds_alternative<LogColumns>(result)) << std::get<CsvReadError>(result).message();
            EXPECT_EQ(std::get<LogColumns>(result).size(), 3u);
        } else {
            ASSERT_TRUE(std::holds_alternative<CsvReadError>(result)) << c.path;
            EXPECT_EQ(std::get<CsvReadError>(result).message(), c.message);
        }
    }
}
#endif

// An entry met in a folder others may write to is read only where it is a file of its own.
TEST_F(CsvReadFile, LinksAreFollowedUnlessRefused) {
#if defined(_WIN32)
    GTEST_SKIP() << "symbolic links need rights a test does not have there (and wine makes none)";
#endif
    const std::string file = (dir / "file.csv").string();
    ASSERT_NO_THROW(WriteCsvFile(file, test::VariedRecords(3)));
    const fs::path link = dir / "link.csv";
    // The target is relative and resolves from the link's own folder, so it names the file just
    // written.
    fs::create_symlink("file.csv", link);
    CsvReadOptions refusing;
    refusing.followLinks = false;
    // The last case shows that refusing links does not refuse regular files. The empty messages
    // are spelt std::string() because the tuples in the braced list must share one type.
    for (const auto& [path, options, message] :
         {std::tuple{link.string(), CsvReadOptions{}, std::string()},
          std::tuple{link.string(), refusing, link.string() + ": is a symbolic link, not followed"},
          std::tuple{file, refusing, std::string()}}) {
        const CsvReadResult result = ReadCsvFile(path, options);
        if (message.empty()) {
            ASSERT_TRUE(std::holds_alternative<LogColumns>(result)) << std::get<CsvReadError>(result).message();
            EXPECT_EQ(std::get<LogColumns>(result).size(), 3u);
        } else {
            ASSERT_TRUE(std::holds_alternative<CsvReadError>(result)) << path;
            EXPECT_EQ(std::get<CsvReadError>(result).message(), message);
        }
    }
}

// A line without an end in a large file is rejected as soon as it is known to be too long: the
// reading stops within a block of the limit, however much follows.
TEST_F(CsvReadFile, OverlongLineStopsTheReading) {
    const fs::path path = dir / "runaway.csv";
    const std::string header = test::ExpectedCsv({});
    std::ofstream(path, std::ios::binary) << header;
    fs::resize_file(path, std::uintmax_t{100} << 20);  // NUL bytes up to 100 MiB, not written out

    for (const std::size_t blockSize : {std::size_t{1000}, kCsvReadBlockSize}) {
        std::uint64_t bytesRead = 0;
        CsvReadOptions options;
        options.blockSize = blockSize;
        options.progress = [&](std::uint64_t read, std::uint64_t) { bytesRead = read; };
        const CsvReadResult result = ReadCsvFile(path.string(), options);
        ASSERT_TRUE(std::holds_alternative<CsvReadError>(result)) << blockSize;
        EXPECT_EQ(std::get<CsvReadError>(result).message(), path.string() + ", line 2: line longer than 4096 bytes");
        // The limit, a byte-order mark and a CR that might not count, and the block that shows it.
        EXPECT_LE(bytesRead, header.size() + kCsvMaxLineLength + 4 + blockSize) << blockSize;
    }
}

TEST_F(CsvReadFile, RecordLimitIsAnOption) {
    const std::string path = (dir / "limit.csv").string();
    ASSERT_NO_THROW(WriteCsvFile(path, test::VariedRecords(50)));
    for (const std::size_t maxRecords : {std::size_t{49}, std::size_t{50}}) {
        CsvReadOptions options;
        options.maxRecords = maxRecords;
        const CsvReadResult result = ReadCsvFile(path, options);
        if (maxRecords == 49) {
            ASSERT_TRUE(std::holds_alternative<CsvReadError>(result));
            EXPECT_EQ(std::get<CsvReadError>(result).message(),
                      path + ", line 51: more than 49 records, too many for one file");
        } else {
            ASSERT_TRUE(std::holds_alternative<LogColumns>(result)) << std::get<CsvReadError>(result).message();
            EXPECT_EQ(std::get<LogColumns>(result).size(), 50u);
        }
    }
}

}  // namespace
}  // namespace kx470
