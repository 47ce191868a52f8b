/*
 * Runs WriteCsvFile on real paths and compares the bytes on disk with ExpectedCsv. Two kinds of
 * failure are kept apart: a path that cannot be opened or locked gives false and changes nothing,
 * while a write that fails after the open throws FileError and leaves the bytes already written.
 * The failure cases rely on Linux: /proc, /dev/full, flock and the file size limit.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include "CsvExpectations.h"
#include "CsvWriter.h"
#include "RecordFixtures.h"

namespace kx470 {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) { return testing::ReadFileBytes(path.string()); }
using testing::ExpectedCsv;

class CsvFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the unique name over the X characters, so the template has to be a
        // writable array.
        char tmpl[] = "/tmp/kx470-csv-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

TEST_F(CsvFile, WritesHeaderAndOnlyTheCountedRecords) {
    // The download array holds whole blocks; the records past count must not reach the file.
    const auto records = testing::VariedRecords(512);
    const struct {
        int count;
    } cases[] = {{0}, {1}, {257}, {300}};
    for (const auto& c : cases) {
        const fs::path path = dir / ("out" + std::to_string(c.count) + ".csv");
        ASSERT_TRUE(WriteCsvFile(path.string(), records.data(), c.count));
        const std::string content = ReadAll(path);
        EXPECT_EQ(content, ExpectedCsv(records, c.count)) << "count " << c.count;
        if (c.count == 0) {
            EXPECT_EQ(content.size(), 290u);
        }
    }
}

TEST_F(CsvFile, ReplacesALongerExistingFileInsteadOfAppending) {
    const fs::path path = dir / "existing.csv";
    // The temporary stream closes at the end of this statement, so all 100000 bytes are in the
    // file before the writer opens it. Header and three lines need at most 290 + 3 * 339 = 1307
    // bytes, so without truncation a tail of x would remain.
    std::ofstream(path, std::ios::binary) << std::string(100000, 'x');
    const auto records = testing::VariedRecords(3);
    ASSERT_TRUE(WriteCsvFile(path.string(), records.data(), 3));
    EXPECT_EQ(ReadAll(path), ExpectedCsv(records, 3));
}

TEST_F(CsvFile, PathsThatCannotBeCreatedGiveFalseAndWriteNothing) {
    const fs::path readOnlyDir = dir / "readonly";
    fs::create_directory(readOnlyDir);
    // Read and search only: nothing can be created inside, yet is_empty below can still list the
    // directory.
    fs::permissions(readOnlyDir, fs::perms::owner_read | fs::perms::owner_exec);
    const bool root = ::geteuid() == 0;  // root writes through mode bits

    const struct {
        std::string path;
        bool applies;
    } cases[] = {
        {(dir / "missing" / "out.csv").string(), true},
        {dir.string(), true},                             // a directory
        {(readOnlyDir / "out.csv").string(), !root},
        {"/proc/kx470-cannot-exist.csv", true},           // a directory nobody can write
        {"", true},
    };
    const auto records = testing::VariedRecords(2);
    for (const auto& c : cases) {
        if (!c.applies) continue;
        EXPECT_FALSE(WriteCsvFile(c.path, records.data(), 2)) << c.path;
    }
    EXPECT_TRUE(fs::is_empty(readOnlyDir));
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(CsvFile, FileHeldByAnotherWriterIsRefusedAndLeftIntact) {
    const fs::path path = dir / "held.csv";
    std::ofstream(path, std::ios::binary) << "precious";
    const int other = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    // A flock lock belongs to the open file description, so it conflicts with the writer's own
    // open even within one process.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    const auto records = testing::VariedRecords(2);
    EXPECT_FALSE(WriteCsvFile(path.string(), records.data(), 2));
    ::close(other);
    // A writer that truncated on opening, before it had the lock, would have emptied the file by
    // now.
    EXPECT_EQ(ReadAll(path), "precious");

    EXPECT_TRUE(WriteCsvFile(path.string(), records.data(), 2)) << "free again once the lock is gone";
}

TEST_F(CsvFile, FullDeviceRaisesFileErrorWithPathAndReason) {
    const auto records = testing::VariedRecords(2);
    try {
        // The device opens normally and fails on writing, so the error arrives as an exception and
        // not as false.
        WriteCsvFile("/dev/full", records.data(), 2);
        FAIL() << "a full device must not be reported as written";
    } catch (const FileError& e) {
        EXPECT_EQ(e.path(), "/dev/full");
        EXPECT_EQ(e.errorNumber(), ENOSPC);
        EXPECT_NE(std::string(e.what()).find("/dev/full"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find(e.reason()), std::string::npos);
    }
}

// A file system that fills up part-way: the size limit lets the header and the first line
// through and cuts the second. The error must surface, and what was written stays.
TEST_F(CsvFile, DiskFillingUpMidwayRaisesAndKeepsWhatWasWritten) {
    const auto records = testing::VariedRecords(10);
    const std::string full = ExpectedCsv(records, 10);
    const std::size_t firstLineEnd = full.find("\r\n", kCsvHeaderLength) + 2;
    // A line has at least 241 bytes, so 40 more than the first line's end always falls inside the
    // second. With a first line of 241 bytes the limit is 290 + 241 + 40 = 571.
    const rlim_t limit = firstLineEnd + 40;

    struct rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Must come before the limit is lowered: by default SIGXFSZ ends the process, while ignored it
    // lets the write fail with an error.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit changes, so the saved one can be restored without privileges.
    small.rlim_cur = limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    const fs::path path = dir / "filling.csv";
    bool thrown = false;
    try {
        WriteCsvFile(path.string(), records.data(), 10);
    } catch (const FileError& e) {
        thrown = true;
        EXPECT_EQ(e.path(), path.string());
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(thrown);
    const std::string written = ReadAll(path);
    // The write that crosses the limit stores what still fits, so exactly limit bytes remain,
    // ending in the middle of a line.
    EXPECT_EQ(written, full.substr(0, limit));
    // The descriptor was closed as the error passed: the file can be written again at once.
    EXPECT_TRUE(WriteCsvFile(path.string(), records.data(), 10));
    EXPECT_EQ(ReadAll(path), full);
}

}  // namespace
}  // namespace kx470
