// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "logfile/CsvWriter.h"
#include "tests/support/CsvExpectations.h"
#include "tests/support/RecordFixtures.h"
#include "tests/support/ScratchDir.h"

namespace kx470 {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) { return test::ReadFileBytes(path.string()); }
using test::ExpectedCsv;

class CsvFile : public ::testing::Test {
protected:
    // Every name in the folder: a save leaves the finished file and nothing else.
    std::vector<std::string> Names() const { return test::NamesIn(dir); }
    test::ScratchDir scratch{"kx470-csv"};
    // Must stay declared after scratch: members are initialised in the order of their declaration,
    // and this one reads scratch.
    const fs::path dir = scratch.path();
};

// Runs a save that must fail and returns its error.
template <typename Save>
FileError FailingSave(Save&& save) {
    try {
        save();
    } catch (const FileError& e) {
        // Only a FileError counts as the expected failure. Any other exception passes through and
        // fails the test in GoogleTest's own handling.
        return e;
    }
    ADD_FAILURE() << "a failed save was reported as done";
    // Reached only when save() threw nothing. ADD_FAILURE has marked the test failed without
    // leaving it, so this placeholder just gives the caller something to go on with.
    return FileError("", FileStep::Write, 0);
}

// The span points into the vector, which has to outlive it. count is not checked and must lie
// between 0 and records.size().
std::span<const LogRecord> First(const std::vector<LogRecord>& records, int count) {
    return std::span<const LogRecord>(records.data(), static_cast<std::size_t>(count));
}

// RLIMIT_FSIZE for the length of a scope, with SIGXFSZ ignored so the write reports EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        // Left at its default, SIGXFSZ would end the whole test program at the first write past
        // the limit, so it is ignored before the limit is lowered.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = m_saved;
        // Only the soft limit goes down. The hard limit keeps its saved value, which lets the
        // destructor raise the soft one again without privileges. The limit holds for the whole
        // process, so the scope should cover little more than the save under test.
        small.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    // Undoes the constructor in reverse order: the limit is lifted before the signal gets its old
    // handler back, so the small limit is never in force with the signal live.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    struct rlimit m_saved {};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(CsvFile, WritesHeaderAndOnlyTheGivenRecords) {
    const auto records = test::VariedRecords(512);
    for (const int count : {0, 1, 257, 300}) {
        const fs::path path = dir / ("out" + std::to_string(count) + ".csv");
        WriteCsvFile(path.string(), First(records, count));
        const std::string content = ReadAll(path);
        EXPECT_EQ(content, ExpectedCsv(records, count)) << "count " << count;
        // With no records the header stands alone. Its size is given as a number here, a check
        // that does not lean on the ExpectedCsv helper.
        if (count == 0) {
            EXPECT_EQ(content.size(), 290u);
        }
    }
}

TEST_F(CsvFile, ReplacesALongerExistingFileWholeAndLeavesNothingElse) {
    const fs::path path = dir / "existing.csv";
    // Far longer than a header and three records, so writing over the old bytes without cutting
    // the file off would leave a tail of x behind.
    std::ofstream(path, std::ios::binary) << std::string(100000, 'x');
    const auto records = test::VariedRecords(3);
    WriteCsvFile(path.string(), records);
    EXPECT_EQ(ReadAll(path), ExpectedCsv(records, 3));
    EXPECT_EQ(Names(), std::vector<std::string>{"existing.csv"});
}

TEST_F(CsvFile, PathsThatCannotBeCreatedRaiseACreateErrorAndWriteNothing) {
    const fs::path readOnlyDir = dir / "readonly";
    fs::create_directory(readOnlyDir);
    // Without the write bit no entry can be made in the folder, while read and execute still let
    // the check at the end list it.
    fs::permissions(readOnlyDir, fs::perms::owner_read | fs::perms::owner_exec);
    const bool root = ::geteuid() == 0;  // root writes through mode bits

    const struct {
        std::string path;
        int error;
        bool applies;
    } cases[] = {
        {(dir / "missing" / "out.csv").string(), ENOENT, true},
        {dir.string(), EISDIR, true},  // a directory
        {(readOnlyDir / "out.csv").string(), EACCES, !root},
        {"/proc/kx470-cannot-exist.csv", ENOENT, true},  // a directory nobody can create files in
        {"", ENOENT, true},
    };
    const auto records = test::VariedRecords(2);
    for (const auto& c : cases) {
        if (!c.applies) continue;
        const FileError e = FailingSave([&] { WriteCsvFile(c.path, records); });
        EXPECT_EQ(e.step(), FileStep::Create) << c.path;
        EXPECT_TRUE(e.nothingCreated()) << c.path;
        EXPECT_EQ(e.errorNumber(), c.error) << c.path << ": " << e.what();
        // The error carries the path just as the caller gave it, the empty one included, and not
        // the name of a temporary file.
        EXPECT_EQ(e.path(), c.path);
    }
    EXPECT_TRUE(fs::is_empty(readOnlyDir));
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(CsvFile, FileHeldByAnotherWriterIsRefusedAndLeftIntact) {
    const fs::path path = dir / "held.csv";
    std::ofstream(path, std::ios::binary) << "precious";
    const int other = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    // A flock lock belongs to the open file description, not to the process. This separate open
    // therefore conflicts with the writer's as another program's would, and closing it releases
    // the lock.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    const auto records = test::VariedRecords(2);
    const FileError e = FailingSave([&] { WriteCsvFile(path.string(), records); });
    EXPECT_TRUE(e.nothingCreated());
    EXPECT_EQ(e.reason(), "another program is writing to it");
    ::close(other);
    EXPECT_EQ(ReadAll(path), "precious");
    EXPECT_EQ(Names(), std::vector<std::string>{"held.csv"});

    WriteCsvFile(path.string(), records);  // free again once the lock is gone
    EXPECT_EQ(ReadAll(path), ExpectedCsv(records, 2));
}

TEST_F(CsvFile, AFileReadersHoldWithASharedLockIsReplaced) {
    const fs::path path = dir / "read.csv";
    std::ofstream(path, std::ios::binary) << "old";
    const int reader = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(::flock(reader, LOCK_SH | LOCK_NB), 0);

    const auto records = test::VariedRecords(2);
    WriteCsvFile(path.string(), records);
    EXPECT_EQ(ReadAll(path), ExpectedCsv(records, 2));
    // The reader still has the old file whole.
    char buffer[8] = {};
    // Eight bytes are asked for and three come back, the length of the old text. A rewrite in
    // place would show the new header through this descriptor.
    EXPECT_EQ(::pread(reader, buffer, sizeof buffer, 0), 3);
    EXPECT_EQ(std::string(buffer), "old");
    ::close(reader);
}

TEST_F(CsvFile, AReadOnlyFileIsNotReplaced) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes through mode bits";
    const fs::path path = dir / "kept.csv";
    std::ofstream(path, std::ios::binary) << "precious";
    fs::permissions(path, fs::perms::owner_read);
    const auto records = test::VariedRecords(2);
    const FileError e = FailingSave([&] { WriteCsvFile(path.string(), records); });
    // Renaming over a file needs write permission on the folder only, which the test has. The
    // refusal must come from the mode of the file itself.
    EXPECT_EQ(e.errorNumber(), EACCES);
    EXPECT_EQ(ReadAll(path), "precious");
}

// A file system that fills up part-way: the size limit lets the header and a line through and
// cuts the next. The error carries the system's reason, and the earlier file is as it was.
TEST_F(CsvFile, DiskFillingUpMidwayKeepsTheEarlierFileWhole) {
    const auto records = test::VariedRecords(10);
    const std::string full = ExpectedCsv(records, 10);
    // The search starts past the header, so it finds the end of the first record; the 2 steps over
    // its CR LF.
    const std::size_t firstLineEnd = full.find("\r\n", kCsvHeaderLength) + 2;

    const fs::path path = dir / "filling.csv";
    const std::string earlier = "an earlier download\r\n";
    std::ofstream(path, std::ios::binary) << earlier;
    {
        // Forty bytes more end inside the second record, whose 29 fields and 28 commas take at
        // least 57. The inner scope lifts the limit before the second save below.
        FileSizeLimit limit(firstLineEnd + 40);
        const FileError e = FailingSave([&] { WriteCsvFile(path.string(), records); });
        EXPECT_EQ(e.path(), path.string());
        EXPECT_EQ(e.step(), FileStep::Write);
        EXPECT_EQ(e.errorNumber(), EFBIG) << "the system's own reason, asked for again after the short write";
    }
    EXPECT_EQ(ReadAll(path), earlier);
    EXPECT_EQ(Names(), std::vector<std::string>{"filling.csv"}) << "the temporary file is removed";

    WriteCsvFile(path.string(), records);
    EXPECT_EQ(ReadAll(path), full);
}

TEST_F(CsvFile, AWriterDroppedBeforeCommitLeavesTheEarlierFileAndNothingElse) {
    const fs::path path = dir / "out.csv";
    std::ofstream(path, std::ios::binary) << "earlier";
    const auto records = test::VariedRecords(300);
    {
        CsvFileWriter writer(path.string());
        // Commit is not called, so the end of the scope destroys the writer with its records
        // unsaved.
        writer.Append(records);  // a download that then fails
    }
    EXPECT_EQ(ReadAll(path), "earlier");
    EXPECT_EQ(Names(), std::vector<std::string>{"out.csv"});
    {
        CsvFileWriter writer((dir / "new.csv").string());
        writer.Append(records);
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"out.csv"}) << "a new file never appears half-done";
}

TEST_F(CsvFile, ASymbolicLinkStaysALinkAndItsTargetIsReplaced) {
    fs::create_directory(dir / "data");
    const fs::path target = dir / "data" / "real.csv";
    std::ofstream(target, std::ios::binary) << "old";
    const fs::path link = dir / "link.csv";
    fs::create_symlink("data/real.csv", link);
    const fs::path dangling = dir / "dangling.csv";
    // Both link texts are relative, and count from the folder of the link, not from the working
    // directory. This one's target does not exist yet, though its folder does.
    fs::create_symlink("data/new.csv", dangling);

    const auto records = test::VariedRecords(4);
    WriteCsvFile(link.string(), records);
    WriteCsvFile(dangling.string(), records);

    // A rename onto the link's own path would have put a regular file in its place.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "data/real.csv");
    EXPECT_EQ(ReadAll(target), ExpectedCsv(records, 4));
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(ReadAll(dir / "data" / "new.csv"), ExpectedCsv(records, 4));
}

TEST_F(CsvFile, PermissionBitsAreThoseOfTheReplacedFileElseTheUmasks) {
    const auto records = test::VariedRecords(1);
    const fs::path kept = dir / "kept.csv";
    std::ofstream(kept, std::ios::binary) << "old";
    // chmod sets the bits whatever the umask is, so the expected mode does not depend on the
    // environment.
    ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
    WriteCsvFile(kept.string(), records);
    struct stat st {};
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    // The mask drops the file type and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // The umask belongs to the whole process. It is put back before the next ASSERT, which would
    // leave the test on failure and let the mask reach later tests.
    const mode_t oldMask = ::umask(027);
    WriteCsvFile((dir / "new.csv").string(), records);
    ::umask(oldMask);
    ASSERT_EQ(::stat((dir / "new.csv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "0666 less the umask 027";
}

TEST_F(CsvFile, WithoutReplaceAFileThatAppearsMeanwhileIsKept) {
    const fs::path path = dir / "out.csv";
    const auto records = test::VariedRecords(2);
    // The path is still free when the writer is made and while it takes the records, so only
    // Commit can meet the file created below.
    CsvFileWriter writer(path.string(), /*mayReplace=*/false);
    writer.Append(records);
    std::ofstream(path, std::ios::binary) << "someone else's";
    const FileError e = FailingSave([&] { writer.Commit(); });
    // The step is Replace and not Create: the clash shows when the finished file is to take its
    // name, and the other file wins.
    EXPECT_EQ(e.step(), FileStep::Replace);
    EXPECT_EQ(e.errorNumber(), EEXIST);
    EXPECT_EQ(ReadAll(path), "someone else's");
}

}  // namespace
}  // namespace kx470
