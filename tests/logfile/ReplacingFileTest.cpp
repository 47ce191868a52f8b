// SPDX-License-Identifier: GPL-3.0-or-later
// The one file writer against what may stand at a name, faults of the file system, a folder
// moved away, signals and files left by a killed writer; each case in every way the writer can
// make a file (an unnamed file, a temporary name, a placeholder).

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "logfile/ReplacingFile.h"
#include "tests/support/CsvExpectations.h"
#include "tests/support/OtherUser.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/WriterFaults.h"

namespace kx470 {
namespace {

namespace fs = std::filesystem;
using test::NamesIn;
using test::ScopedWriterFaults;
using test::WriterModes;

std::string ReadAll(const fs::path& path) { return test::ReadFileBytes(path.string()); }
void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

const std::string kContent = "the new content\r\n";

// Writes kContent through a writer and commits it; the error if that failed.
std::optional<FileError> Save(ReplacingFile& file) {
    try {
        file.Write(kContent.data(), kContent.size());
        file.StartWriteOut();
        file.Commit();
    } catch (const FileError& e) {
        return e;
    }
    return std::nullopt;
}

std::optional<FileError> SaveTo(const std::string& path, bool mayReplace = true) {
    try {
        ReplacingFile file(path, mayReplace);
        return Save(file);
    } catch (const FileError& e) {
        return e;
    }
}

// A pipe's reader that never blocks, to tell whether anything was written into the pipe.
class PipeReader {
public:
    explicit PipeReader(const fs::path& fifo) : m_fd(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK)) {}
    ~PipeReader() { ::close(m_fd); }
    bool GotNothing() const {
        char c;
        return m_fd >= 0 && ::read(m_fd, &c, 1) <= 0;
    }

private:
    int m_fd;
};

class ReplacingFileTest : public ::testing::Test {
protected:
    test::ScratchDir scratch{"kx470-writer"};
    const fs::path dir = scratch.path();
};

TEST_F(ReplacingFileTest, EveryWayOfMakingAFileGivesTheWholeFileAndNothingElse) {
    for (const auto& mode : WriterModes()) {
        SCOPED_TRACE(mode.name);
        const ScopedWriterFaults faults(mode.faults);
        fs::remove_all(dir / "m");
        fs::create_directory(dir / "m");
        const fs::path earlier = dir / "m" / "earlier.csv";
        WriteText(earlier, "earlier");
        ASSERT_EQ(::chmod(earlier.c_str(), 0640), 0);

        EXPECT_FALSE(SaveTo(earlier.string()));
        EXPECT_FALSE(SaveTo((dir / "m" / "new.csv").string(), /*mayReplace=*/false));
        EXPECT_EQ(ReadAll(earlier), kContent);
        EXPECT_EQ(ReadAll(dir / "m" / "new.csv"), kContent);
        struct stat st {};
        ASSERT_EQ(::stat(earlier.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u) << "the replaced file's permissions";
        EXPECT_EQ(NamesIn(dir / "m"), (std::vector<std::string>{"earlier.csv", "new.csv"}));

        const std::optional<FileError> refused = SaveTo(earlier.string(), /*mayReplace=*/false);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->errorNumber(), EEXIST);
        EXPECT_EQ(NamesIn(dir / "m"), (std::vector<std::string>{"earlier.csv", "new.csv"}));
    }
}

// A sync or a rename that fails, as a failing disk makes them: the write fails with the
// system's reason, an earlier file is byte for byte as it was, a new one does not appear, and
// no temporary file is left.
TEST_F(ReplacingFileTest, AFailedSyncOrRenameKeepsTheEarlierFileAndLeavesNothing) {
    const struct {
        const char* what;
        int FileWriterFaults::*fault;
        FileStep step;
    } faults[] = {
        {"the file's fsync", &FileWriterFaults::syncFile, FileStep::Flush},
        {"the rename", &FileWriterFaults::naming, FileStep::Replace},
        {"the folder's fsync", &FileWriterFaults::syncFolder, FileStep::Flush},
    };
    for (const auto& mode : WriterModes()) {
        for (const auto& f : faults) {
            for (const bool earlier : {true, false}) {
                SCOPED_TRACE(std::string(mode.name) + ", " + f.what + (earlier ? ", replacing" : ", new"));
                fs::remove_all(dir / "f");
                fs::create_directory(dir / "f");
                const fs::path path = dir / "f" / "out.csv";
                if (earlier) WriteText(path, "earlier download");
                FileWriterFaults injected = mode.faults;
                injected.*f.fault = EIO;
                const ScopedWriterFaults scoped(injected);

                const std::optional<FileError> e = SaveTo(path.string());
                ASSERT_TRUE(e) << "a failed save was reported as done";
                EXPECT_EQ(e->step(), f.step);
                EXPECT_EQ(e->reason(), "Input/output error");
                EXPECT_NE(std::string(e->what()).find(path.string()), std::string::npos) << e->what();
                if (earlier && f.fault == &FileWriterFaults::syncFolder && mode.faults.renameFlags != 0) {
                    // Without a rename that swaps, the earlier file is gone once the new one
                    // has its name: the new one stands whole, and the failure is reported.
                    EXPECT_EQ(ReadAll(path), kContent);
                    EXPECT_EQ(NamesIn(dir / "f"), std::vector<std::string>{"out.csv"});
                } else if (earlier) {
                    EXPECT_EQ(ReadAll(path), "earlier download");
                    EXPECT_EQ(NamesIn(dir / "f"), std::vector<std::string>{"out.csv"});
                } else {
                    EXPECT_EQ(NamesIn(dir / "f"), std::vector<std::string>{});
                }
            }
        }
    }
}

// Entries a test makes at a name, each with what must still hold of it afterwards.
struct Planted {
    const char* kind;
    std::function<void(const fs::path& at, const fs::path& dir)> make;
    std::function<void(const fs::path& at, const fs::path& dir)> check;
};

std::vector<Planted> PlantedEntries() {
    const auto isLinkTo = [](std::string target) {
        return [target](const fs::path& at, const fs::path&) {
            EXPECT_TRUE(fs::is_symlink(at));
            EXPECT_EQ(fs::read_symlink(at).string(), target);
        };
    };
    return {
        {"a link to /dev/null", [](const fs::path& at, const fs::path&) { fs::create_symlink("/dev/null", at); },
         isLinkTo("/dev/null")},
        {"a link to a pipe",
         [](const fs::path& at, const fs::path& dir) {
             ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0666), 0);
             fs::create_symlink(dir / "pipe", at);
         },
         [](const fs::path& at, const fs::path& dir) {
             EXPECT_TRUE(fs::is_symlink(at));
             EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
         }},
        {"a dangling link into another folder",
         [](const fs::path& at, const fs::path& dir) {
             fs::create_directory(dir / "elsewhere");
             fs::create_symlink(dir / "elsewhere" / "records.csv", at);
         },
         [](const fs::path& at, const fs::path& dir) {
             EXPECT_TRUE(fs::is_symlink(at));
             EXPECT_TRUE(fs::is_empty(dir / "elsewhere")) << "nothing created where the link points";
         }},
        {"a link into a missing folder",
         [](const fs::path& at, const fs::path& dir) { fs::create_symlink(dir / "missing" / "records.csv", at); },
         [](const fs::path& at, const fs::path& dir) {
             EXPECT_TRUE(fs::is_symlink(at));
             EXPECT_FALSE(fs::exists(dir / "missing"));
         }},
        {"a pipe", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); },
         [](const fs::path& at, const fs::path&) { EXPECT_TRUE(fs::is_fifo(at)); }},
        {"a folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); },
         [](const fs::path& at, const fs::path&) {
             EXPECT_TRUE(fs::is_directory(at));
             EXPECT_TRUE(fs::is_empty(at));
         }},
        {"a file", [](const fs::path& at, const fs::path&) { WriteText(at, "someone's file"); },
         [](const fs::path& at, const fs::path&) { EXPECT_EQ(ReadAll(at), "someone's file"); }},
    };
}

// A name the program makes: whatever stands there is passed over, never followed, opened or
// replaced, and the file takes the next free name; once every name is taken the write fails.
TEST_F(ReplacingFileTest, ANameTheProgramMakesPassesOverWhateverStandsThere) {
    const auto name = [](int n) { return "log" + (n > 1 ? "-" + std::to_string(n) : std::string()) + ".csv"; };
    for (const auto& mode : WriterModes()) {
        const ScopedWriterFaults faults(mode.faults);
        for (const Planted& planted : PlantedEntries()) {
            SCOPED_TRACE(std::string(mode.name) + ", " + planted.kind);
            const fs::path into = dir / "into";
            fs::remove_all(into);
            fs::remove_all(dir / "elsewhere");
            fs::remove_all(dir / "pipe");
            fs::create_directory(into);
            planted.make(into / name(1), dir);
            PipeReader reader(dir / "pipe");
            PipeReader plantedReader(into / name(1));

            ReplacingFile file(NewFileIn{into.string(), name, 99});
            // Taken while the file is written: the name is chosen only when it is complete.
            WriteText(into / name(2), "taken meanwhile");
            ASSERT_FALSE(Save(file));
            EXPECT_EQ(file.path(), (into / name(3)).string());
            EXPECT_EQ(ReadAll(into / name(3)), kContent);
            EXPECT_EQ(ReadAll(into / name(2)), "taken meanwhile");
            planted.check(into / name(1), dir);
            if (fs::exists(dir / "pipe")) {
                EXPECT_TRUE(reader.GotNothing());
            }
            if (fs::is_fifo(into / name(1))) {
                EXPECT_TRUE(plantedReader.GotNothing());
            }
            EXPECT_EQ(NamesIn(into), (std::vector<std::string>{name(2), name(3), name(1)}));
        }

        const fs::path full = dir / "full";
        fs::remove_all(full);
        fs::create_directory(full);
        for (int n = 1; n <= 3; ++n) WriteText(full / name(n), "taken");
        ReplacingFile file(NewFileIn{full.string(), name, 3});
        const std::optional<FileError> e = Save(file);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->reason(), "no free name in " + full.string());
        EXPECT_EQ(NamesIn(full), (std::vector<std::string>{name(2), name(3), name(1)}));
    }
}

// A name the user gave that is no regular file is refused before anything is opened there; a
// link is followed to what it names, which must be a regular file or nothing.
TEST_F(ReplacingFileTest, ANameTheUserGaveThatIsNoRegularFileIsRefusedUnopened) {
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0666), 0);
    fs::create_directory(dir / "folder");
    fs::create_symlink("/dev/null", dir / "null.csv");
    fs::create_symlink(dir / "pipe", dir / "to-pipe.csv");
    fs::create_symlink("folder", dir / "to-folder.csv");
    const std::vector<std::string> names = NamesIn(dir);
    PipeReader reader(dir / "pipe");
    for (const char* name : {"pipe", "folder", "null.csv", "to-pipe.csv", "to-folder.csv", "folder/", "."}) {
        SCOPED_TRACE(name);
        const std::string path = (dir / name).string();
        const std::optional<FileError> e = SaveTo(path);
        ASSERT_TRUE(e);
        EXPECT_TRUE(e->nothingCreated());
        EXPECT_EQ(e->reason(), "is not a regular file");
        EXPECT_EQ(std::string(e->what()), "Cannot create " + path + ": is not a regular file");
    }
    EXPECT_TRUE(reader.GotNothing());
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    EXPECT_EQ(NamesIn(dir), names);
}

// In a folder others may write to, a link planted by another user is not followed: not to a
// file of this user's, and not into a folder of that user's, where the file would be theirs to
// delete.
TEST_F(ReplacingFileTest, ALinkOfAnotherUserIsNotFollowed) {
    if (!test::CanActAsAnotherUser()) GTEST_SKIP() << "needs root, to act as another user";
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    const fs::path shared = dir / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const fs::path mine = dir / "mine.csv";
    WriteText(mine, "my records");
    ASSERT_TRUE(test::RunAsNobody("mkdir " + (shared / "theirs").string() + " && ln -s " + mine.string() + " " +
                                  (shared / "a.csv").string() + " && ln -s " + (shared / "theirs" / "b.csv").string() +
                                  " " + (shared / "b.csv").string()));
    for (const char* name : {"a.csv", "b.csv"}) {
        SCOPED_TRACE(name);
        const std::optional<FileError> e = SaveTo((shared / name).string());
        ASSERT_TRUE(e);
        EXPECT_TRUE(e->nothingCreated());
        EXPECT_EQ(e->reason(), "is a symbolic link of another user (uid 65534), not followed");
    }
    EXPECT_EQ(ReadAll(mine), "my records");
    EXPECT_TRUE(fs::is_empty(shared / "theirs"));
    EXPECT_EQ(NamesIn(shared), (std::vector<std::string>{"a.csv", "b.csv", "theirs"}));
}

// The file standard output goes to, by any of its names, takes the bytes in place and is never
// synced: a failing fsync does not touch it.
TEST_F(ReplacingFileTest, StandardOutputByItsNamesIsWrittenInPlaceUnsynced) {
    const fs::path captured = dir / "stdout";
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int file = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    ::dup2(file, STDOUT_FILENO);
    ::close(file);
    std::vector<std::optional<FileError>> results;
    {
        FileWriterFaults failing;
        failing.syncFile = EIO;
        failing.syncFolder = EIO;
        const ScopedWriterFaults faults(failing);
        for (const char* name : {"/dev/stdout", "/proc/self/fd/1"}) results.push_back(SaveTo(name));
    }
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    for (const auto& e : results) EXPECT_FALSE(e) << e->what();
    EXPECT_EQ(ReadAll(captured), kContent + kContent);
    EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"stdout"});
}

// A folder renamed while a file is written into it: the file does not appear in the folder's
// new place, and neither does a temporary file.
TEST_F(ReplacingFileTest, AFolderMovedWhileWritingGetsNoFileAndNoTemporaryFile) {
    for (const auto& mode : WriterModes()) {
        const ScopedWriterFaults faults(mode.faults);
        for (const bool userName : {true, false}) {
            SCOPED_TRACE(std::string(mode.name) + (userName ? ", a name the user gave" : ", a name of the program's"));
            fs::remove_all(dir / "moved");
            fs::create_directory(dir / "folder");
            std::unique_ptr<ReplacingFile> file =
                userName ? std::make_unique<ReplacingFile>((dir / "folder" / "out.csv").string())
                         : std::make_unique<ReplacingFile>(
                               NewFileIn{(dir / "folder").string(), [](int) { return std::string("out.csv"); }, 1});
            fs::rename(dir / "folder", dir / "moved");
            const std::optional<FileError> e = Save(*file);
            ASSERT_TRUE(e);
            EXPECT_EQ(e->reason(),
                      "the folder " + (dir / "folder").string() + " was moved or removed while the file was written");
            EXPECT_EQ(NamesIn(dir / "moved"), std::vector<std::string>{});
        }
    }
}

// A termination signal in a program that does not stop its writers itself: the temporary file
// goes, and the program ends as the signal ends it.
TEST_F(ReplacingFileTest, ATerminationSignalRemovesTheTemporaryFile) {
    FileWriterFaults named;
    named.unnamedFiles = EOPNOTSUPP;  // so that there is a temporary file to remove
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SetFileWriterFaultsForTests(named);
            RemoveTemporaryFilesOnTerminationSignals();
            ReplacingFile file((dir / "out.csv").string());
            file.Write(kContent.data(), kContent.size());
            const bool temporaryThere = NamesIn(dir).size() == 1;
            ::raise(signal);
            ::_exit(temporaryThere ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
        EXPECT_EQ(NamesIn(dir), std::vector<std::string>{});
    }
}

// Temporary files left by a writer that was killed are removed the next time a file is written
// into their folder, only when they are this user's own regular files, alone, with a temporary
// name, and untouched for more than ten minutes.
TEST_F(ReplacingFileTest, OldTemporaryFilesOfThisUserAreRemovedAndNoOthers) {
    const std::time_t now = std::time(nullptr);
    const auto age = [](const fs::path& path, std::time_t seconds) {
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    };
    const auto file = [&](const char* name, std::time_t when) {
        WriteText(dir / name, "left by a killed writer");
        age(dir / name, when);
    };
    file(".log.csv.AbC12xyZ.part", now - 11 * 60);  // removed
    file(".report.pdf.00000000.part", now - 3600);  // removed
    file(".log.csv.AbC12xy0.part", now - 9 * 60);   // too recent
    file(".log.csv.AbC12x.part", now - 3600);       // no temporary name: suffix too short
    file("log.csv.AbC12xyZ.part", now - 3600);      // not hidden
    file(".log.csv.AbC12x-Z.part", now - 3600);     // a letter no suffix has
    file(".linked.csv.AbC12xyZ.part", now - 3600);  // has a second link
    fs::create_hard_link(dir / ".linked.csv.AbC12xyZ.part", dir / "second-link");
    fs::create_symlink("second-link", dir / ".link.csv.AbC12xyZ.part");
    age(dir / ".link.csv.AbC12xyZ.part", now - 3600);
    fs::create_directory(dir / ".folder.csv.AbC12xyZ.part");
    age(dir / ".folder.csv.AbC12xyZ.part", now - 3600);
    std::vector<std::string> kept = {
        ".folder.csv.AbC12xyZ.part", ".link.csv.AbC12xyZ.part", ".linked.csv.AbC12xyZ.part", ".log.csv.AbC12x-Z.part",
        ".log.csv.AbC12x.part",      ".log.csv.AbC12xy0.part",  "log.csv.AbC12xyZ.part",     "second-link"};
    if (test::CanActAsAnotherUser()) {
        ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
        const std::string theirs = (dir / ".theirs.csv.AbC12xyZ.part").string();
        ASSERT_TRUE(
            test::RunAsNobody("echo x > " + theirs + " && touch -d @" + std::to_string(now - 3600) + " " + theirs));
        kept.insert(kept.begin() + 6, ".theirs.csv.AbC12xyZ.part");
    }

    ReplaceFileWith((dir / "new.csv").string(), kContent);
    std::vector<std::string> expected = kept;
    expected.push_back("new.csv");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(NamesIn(dir), expected);
}

}  // namespace
}  // namespace kx470
