// SPDX-License-Identifier: GPL-3.0-or-later
// The file writer on Windows: what the POSIX writer's tests check, in Win32's terms (hidden
// temporary file, write-through move, sharing instead of flock), and names outside the ANSI
// code page.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "logfile/FileError.h"
#include "logfile/ReplacingFile.h"
#include "logfile/WindowsFiles.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/WriterFaults.h"
#include "tests/windows/WidePaths.h"

namespace kx470 {
namespace {

namespace fs = std::filesystem;

using test::PathOf;
using test::ReadAll;
using test::Utf8;

// Drives the file writer against real files in a fresh scratch folder and compares the bytes and
// the names left there with what is expected. A test opens a ReplacingFile from a path, a
// descriptor or a NewFileIn, writes, and commits or lets the writer go; ReadAll and NamesIn then
// show the result. Paths go to the writer as UTF-8 through Utf8, while the tests themselves use
// wide paths. Failures arrive as FileError, and failing system calls are simulated by a
// ScopedWriterFaults that must live as long as the save. One test redirects descriptor 1, which is
// shared by the whole process, and has to restore it before reporting.
DWORD AttributesOf(const fs::path& path) { return ::GetFileAttributesW(path.wstring().c_str()); }

// GoogleTest builds a new fixture object for each test, so no test sees files left by another.
class ReplacingFileWindows : public ::testing::Test {
protected:
    test::ScratchDir scratch{"kx470-winfile"};
    // Must stay below scratch: members are initialised in the order they are declared, and this
    // one reads scratch.
    const fs::path dir = scratch.path();
};

// The CR LF pairs would expose a line-ending translation, and comparing the whole list of names
// would expose a leftover temporary file.
TEST_F(ReplacingFileWindows, ANewFileAndAReplacedOneHoldExactlyTheBytesAndNothingElseStays) {
    const fs::path target = dir / "log.csv";
    ReplaceFileWith(Utf8(target), "first\r\n");
    EXPECT_EQ(ReadAll(target), "first\r\n");
    ReplaceFileWith(Utf8(target), "second\r\nline\r\n");
    EXPECT_EQ(ReadAll(target), "second\r\nline\r\n");
    EXPECT_EQ(test::NamesIn(dir), std::vector<std::string>{"log.csv"});
}

TEST_F(ReplacingFileWindows, TheTemporaryFileIsHiddenBesideTheTargetUntilCommitAndTheResultIsNot) {
    const fs::path target = dir / "log.csv";
    // The stream is an unnamed object, destroyed at the end of the statement, so the file is
    // flushed and closed before the writer meets it.
    std::ofstream(target, std::ios::binary) << "earlier";
    ReplacingFile file(Utf8(target));
    file.Write("new", 3);
    const std::vector<std::string> names = test::NamesIn(dir);
    // An assertion, not an expectation, because the next line indexes names[1].
    ASSERT_EQ(names.size(), 2u);
    // Takes whichever of the two names is not the target, so the test does not depend on how the
    // temporary file is named.
    const fs::path temporary = dir / (names[0] == "log.csv" ? names[1] : names[0]);
    EXPECT_NE(AttributesOf(temporary) & FILE_ATTRIBUTE_HIDDEN, 0u) << temporary.string();
    EXPECT_EQ(ReadAll(target), "earlier");
    file.Commit();
    EXPECT_EQ(ReadAll(target), "new");
    // A move keeps a file's attributes, so the hidden mark of the temporary file would stay on the
    // target unless the writer cleared it.
    EXPECT_EQ(AttributesOf(target) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(test::NamesIn(dir), std::vector<std::string>{"log.csv"});
}

TEST_F(ReplacingFileWindows, AnUncommittedFileLeavesTheEarlierOneAndNoTemporaryFile) {
    const fs::path target = dir / "log.csv";
    std::ofstream(target, std::ios::binary) << "earlier";
    {
        // The block ends the writer's life without a Commit, so its destructor has to do the
        // clean-up that is checked below.
        ReplacingFile file(Utf8(target));
        file.Write("half", 4);
    }
    EXPECT_EQ(ReadAll(target), "earlier");
    EXPECT_EQ(test::NamesIn(dir), std::vector<std::string>{"log.csv"});
}

// Two moments are covered: a file already there is refused when the writer opens (step Create),
// and one that turns up later is refused at the commit (step Replace). Both report EEXIST.
TEST_F(ReplacingFileWindows, ANameThatMustBeNewIsNeverReplacedEvenWhenItAppearsMeanwhile) {
    const fs::path target = dir / "log.csv";
    std::ofstream(target, std::ios::binary) << "earlier";
    try {
        ReplacingFile refused(Utf8(target), false);
        FAIL() << "an existing file was opened for replacing";
    } catch (const FileError& e) {
        EXPECT_EQ(e.step(), FileStep::Create);
        EXPECT_EQ(e.errorNumber(), EEXIST);
    }

    const fs::path later = dir / "later.csv";
    ReplacingFile file(Utf8(later), false);
    file.Write("mine", 4);
    // Planted after the constructor has found the name free, so the commit itself has to notice
    // it; a check made at opening alone would lose these bytes.
    std::ofstream(later, std::ios::binary) << "theirs";
    try {
        file.Commit();
        FAIL() << "a file that appeared meanwhile was replaced";
    } catch (const FileError& e) {
        EXPECT_EQ(e.step(), FileStep::Replace);
        EXPECT_EQ(e.errorNumber(), EEXIST);
    }
    EXPECT_EQ(ReadAll(later), "theirs");
}

TEST_F(ReplacingFileWindows, NamesOutsideTheAnsiCodePageAndBackslashPathsAreKeptExactly) {
    std::string longName = "a";  // the temporary name's 200 bytes end inside a character
    // The one-byte "a" shifts the two-byte characters to odd offsets. The name has 1 + 120 * 2 =
    // 241 bytes, and a cut after 200 leaves "a", 99 whole characters (199 bytes) and the first
    // half of another.
    for (int i = 0; i < 120; ++i) longName += "\xD0\x94";
    const std::string cases[] = {
        "\xD0\x94\xD0\xBE\xD0\xBC-\xE6\xB8\xA9\xE5\xBA\xA6.csv",  // Cyrillic and CJK
        "sub\\with backslashes.csv",
        "sub/forward.csv",
        "sub\\" + longName + ".csv",
    };
    fs::create_directory(dir / "sub");
    for (const std::string& name : cases) {
        SCOPED_TRACE(name);
        // Joined with a backslash, so "sub/forward.csv" gives a path that mixes both separators.
        const std::string path = Utf8(dir) + "\\" + name;
        ReplaceFileWith(path, "bytes");
        EXPECT_EQ(ReadAll(PathOf(path)), "bytes");
    }
    // The list covers the folder itself, not what lies below it: three of the four cases appear
    // just as "sub". Names are expected in byte order, so "s" comes before the byte D0.
    EXPECT_EQ(test::NamesIn(dir), (std::vector<std::string>{"sub", cases[0]}));
}

TEST_F(ReplacingFileWindows, FailuresAreWordedAsOnLinuxAndLeaveTheTargetAsItWas) {
    const fs::path readOnly = dir / "read-only.csv";
    std::ofstream(readOnly, std::ios::binary) << "kept";
    ::SetFileAttributesW(readOnly.wstring().c_str(), FILE_ATTRIBUTE_READONLY);
    const fs::path held = dir / "held.csv";
    std::ofstream(held, std::ios::binary) << "kept";
    // Another program writing it, sharing it for reading only.
    const HANDLE writer = ::CreateFileW(held.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    // Without this open handle the "held" case would simply be written and not refused.
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);

    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {Utf8(dir / "missing" / "x.csv"), "No such file or directory"},
        {Utf8(dir), "is not a regular file"},
        {Utf8(readOnly), "Permission denied"},
        {Utf8(held), "another program is writing to it"},
        {"", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            ReplaceFileWith(c.path, "new");
            ADD_FAILURE() << "written";
        } catch (const FileError& e) {
            EXPECT_TRUE(e.nothingCreated());
            // The full message is compared, so both the path as the caller spelled it and the
            // reason are fixed: for the held file, "Cannot create <path>: another program is
            // writing to it".
            EXPECT_EQ(e.what(), "Cannot create " + c.path + ": " + c.message);
        }
    }
    ::CloseHandle(writer);
    ::SetFileAttributesW(readOnly.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadAll(readOnly), "kept");
    EXPECT_EQ(ReadAll(held), "kept");
    EXPECT_EQ(test::NamesIn(dir), (std::vector<std::string>{"held.csv", "read-only.csv"}));
}

// Devices, pipes and folders are refused unopened, whatever the spelling: a pipe's server sees
// no client, a folder stays empty.
TEST_F(ReplacingFileWindows, ANameThatIsNoRegularFileIsRefusedUnopened) {
    // The process id keeps two test runs at the same time from claiming the same pipe name.
    const std::string pipe = "\\\\.\\pipe\\kx470-writer-test-" + std::to_string(::GetCurrentProcessId());
    // Copying char by char into a wide string works because the name is plain ASCII. PIPE_NOWAIT
    // lets the later ConnectNamedPipe return at once; a blocking pipe would hang the test waiting
    // for a client.
    const HANDLE server = ::CreateNamedPipeW(std::wstring(pipe.begin(), pipe.end()).c_str(), PIPE_ACCESS_INBOUND,
                                             PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    fs::create_directory(dir / "folder");
    // Covers a pipe with either kind of slash, bare device names in either case, device names
    // inside a folder with an extension or a space before the dot ("aux .txt" still counts as
    // aux), and a folder written plainly, with a trailing backslash and as "\.".
    const std::string names[] = {pipe,
                                 "//./pipe/kx470-writer-test-" + std::to_string(::GetCurrentProcessId()),
                                 "NUL",
                                 "con",
                                 "CONOUT$",
                                 Utf8(dir / "nul.csv"),
                                 Utf8(dir / "COM1"),
                                 Utf8(dir / "aux .txt"),
                                 Utf8(dir / "folder"),
                                 Utf8(dir / "folder") + "\\",
                                 Utf8(dir) + "\\."};
    for (const std::string& name : names) {
        // Both modes must give the same message. For the existing folder with mayReplace false,
        // this means the kind of the name is reported rather than the fact that it already exists.
        for (const bool mayReplace : {true, false}) {
            SCOPED_TRACE(name);
            try {
                ReplacingFile file(name, mayReplace);
                ADD_FAILURE() << "opened for writing";
            } catch (const FileError& e) {
                EXPECT_TRUE(e.nothingCreated());
                EXPECT_EQ(std::string(e.what()), "Cannot create " + name + ": is not a regular file");
            }
        }
    }
    // On a pipe that does not wait, the call fails at once and the error tells the state:
    // ERROR_PIPE_LISTENING means no client has connected, while a client that came, even briefly,
    // gives another code.
    EXPECT_FALSE(::ConnectNamedPipe(server, nullptr));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_PIPE_LISTENING)) << "a client opened the pipe";
    ::CloseHandle(server);
    // Had a device name been taken for an ordinary one, nul.csv or COM1 would be listed here.
    EXPECT_EQ(test::NamesIn(dir), std::vector<std::string>{"folder"});
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

// Standard output is in text mode unless told: CR LF would become CR CR LF.
TEST_F(ReplacingFileWindows, ADescriptorInTextModeGetsTheBytesUnchanged) {
    const fs::path out = dir / "stdout.csv";
    // _O_TEXT makes the runtime put a CR before each LF written. Untreated, the five bytes
    // "a\r\nb\n" would arrive as the seven bytes "a\r\r\nb\r\n".
    const int fd = ::_wopen(out.wstring().c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_TEXT, _S_IREAD | _S_IWRITE);
    ASSERT_GE(fd, 0);
    {
        // The writer is gone before the test closes the descriptor, so it cannot touch a closed
        // one.
        ReplacingFile file(fd, "standard output");
        file.Write("a\r\nb\n", 5);
        file.Commit();
    }
    ::_close(fd);
    EXPECT_EQ(ReadAll(out), "a\r\nb\n");
}

// Ends in CR LF so that a translated line ending shows up wherever this is compared.
const std::string kContent = "the new content\r\n";

// Writes kContent to a new writer of path and commits it; the error if that failed.
std::optional<FileError> SaveTo(const std::string& path, bool mayReplace = true) {
    try {
        ReplacingFile file(path, mayReplace);
        file.Write(kContent.data(), kContent.size());
        file.StartWriteOut();
        file.Commit();
    } catch (const FileError& e) {
        // By now the writer has been destroyed by the unwinding, so a caller that lists the folder
        // sees it after the clean-up.
        return e;
    }
    return std::nullopt;
}

// Each step Windows may fail, as a failing disk makes it fail: the write fails with the reason,
// an earlier file is byte for byte as it was, a new one does not appear, and no temporary file
// is left.
TEST_F(ReplacingFileWindows, AFailedFlushAttributeOrMoveKeepsTheEarlierFileAndLeavesNothing) {
    const struct {
        const char* what;
        // A pointer to member lets each row switch on a single fault in an otherwise default
        // FileWriterFaults.
        int FileWriterFaults::*fault;
        FileStep step;
    } faults[] = {
        {"FlushFileBuffers", &FileWriterFaults::syncFile, FileStep::Flush},
        {"SetFileAttributesW", &FileWriterFaults::attributes, FileStep::Replace},
        {"MoveFileExW", &FileWriterFaults::naming, FileStep::Replace},
    };
    for (const auto& f : faults) {
        for (const bool earlier : {true, false}) {
            SCOPED_TRACE(std::string(f.what) + (earlier ? ", replacing" : ", new"));
            // Each of the six passes starts with an empty folder, so a leftover is blamed on the
            // right fault.
            fs::remove_all(dir / "f");
            fs::create_directory(dir / "f");
            const fs::path path = dir / "f" / "out.csv";
            if (earlier) std::ofstream(path, std::ios::binary) << "earlier download";
            FileWriterFaults injected;
            injected.*f.fault = EIO;
            // Needs a name: an unnamed object would be destroyed at the end of this line, and the
            // fault with it, before SaveTo runs.
            const test::ScopedWriterFaults scoped(injected);

            const std::optional<FileError> e = SaveTo(Utf8(path));
            // Stops here on success, since the lines below dereference the error.
            ASSERT_TRUE(e) << "a failed save was reported as done";
            EXPECT_EQ(e->step(), f.step);
            // The words for the injected EIO, which shows that the cause reaches the caller and is
            // not replaced by a later error from the clean-up.
            EXPECT_EQ(e->reason(), "Input/output error");
            if (earlier) {
                EXPECT_EQ(ReadAll(path), "earlier download");
                EXPECT_EQ(test::NamesIn(dir / "f"), std::vector<std::string>{"out.csv"});
            } else {
                EXPECT_EQ(test::NamesIn(dir / "f"), std::vector<std::string>{});
            }
        }
    }
}

// A name the program makes: whatever stands there is passed over, never opened or replaced,
// and the file takes the next free name, chosen only when it is complete; with every name
// taken the write fails.
TEST_F(ReplacingFileWindows, ANameTheProgramMakesPassesOverWhateverStandsThere) {
    // name(1) is "log.csv", name(2) "log-2.csv", name(3) "log-3.csv".
    const auto name = [](int n) { return "log" + (n > 1 ? "-" + std::to_string(n) : std::string()) + ".csv"; };
    const struct {
        const char* kind;
        // make puts the obstacle in place and check proves it untouched after the commit.
        std::function<void(const fs::path&)> make;
        std::function<void(const fs::path&)> check;
    } planted[] = {
        {"a file", [](const fs::path& at) { std::ofstream(at, std::ios::binary) << "someone's file"; },
         [](const fs::path& at) { EXPECT_EQ(ReadAll(at), "someone's file"); }},
        {"a read-only file",
         [](const fs::path& at) {
             std::ofstream(at, std::ios::binary) << "someone's file";
             ::SetFileAttributesW(at.wstring().c_str(), FILE_ATTRIBUTE_READONLY);
         },
         [](const fs::path& at) {
             // The attribute is cleared afterwards because a read-only file resists an ordinary
             // delete, and the next pass removes the folder.
             EXPECT_EQ(ReadAll(at), "someone's file");
             ::SetFileAttributesW(at.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
         }},
        {"a folder", [](const fs::path& at) { fs::create_directory(at); },
         [](const fs::path& at) {
             EXPECT_TRUE(fs::is_directory(at));
             EXPECT_TRUE(fs::is_empty(at));
         }},
    };
    for (const auto& p : planted) {
        SCOPED_TRACE(p.kind);
        const fs::path into = dir / "\xD0\x94\xD0\xBE\xD0\xBC";  // outside the ANSI code page
        fs::remove_all(into);
        fs::create_directory(into);
        p.make(into / name(1));
        ReplacingFile file(NewFileIn{Utf8(into), name, 99});
        file.Write(kContent.data(), kContent.size());
        // Taken after the content is written: name 1 was occupied from the start and name 2 is
        // occupied now, so the commit has to go on to name 3. A name chosen at opening would have
        // been log-2.csv.
        std::ofstream(into / name(2), std::ios::binary) << "taken meanwhile";
        file.Commit();
        // The path can be asked for after the commit and gives the name really taken, not the
        // first one tried.
        EXPECT_EQ(file.path(), Utf8(into) + "\\" + name(3));
        EXPECT_EQ(ReadAll(into / name(3)), kContent);
        EXPECT_EQ(AttributesOf(into / name(3)) & FILE_ATTRIBUTE_HIDDEN, 0u);
        EXPECT_EQ(ReadAll(into / name(2)), "taken meanwhile");
        p.check(into / name(1));
        // "-" sorts before ".", so log-2.csv and log-3.csv come ahead of log.csv.
        EXPECT_EQ(test::NamesIn(into), (std::vector<std::string>{name(2), name(3), name(1)}));
    }

    const fs::path full = dir / "full";
    fs::create_directory(full);
    for (int n = 1; n <= 3; ++n) std::ofstream(full / name(n), std::ios::binary) << "taken";
    // The last value is the highest number tried: with 3, the names 1 to 3 are tried, and all are
    // taken.
    ReplacingFile file(NewFileIn{Utf8(full), name, 3});
    file.Write(kContent.data(), kContent.size());
    try {
        // Opening and writing stand outside the try block: a full set of names is expected to
        // surface only here.
        file.Commit();
        ADD_FAILURE() << "written with no free name";
    } catch (const FileError& e) {
        EXPECT_EQ(e.reason(), "no free name in " + Utf8(full));
    }
    // The writer is still alive at this point, so the failed commit itself must have removed the
    // temporary file, not the destructor.
    EXPECT_EQ(test::NamesIn(full), (std::vector<std::string>{name(2), name(3), name(1)}));
}

// The folder is held while the file is written: it cannot be renamed or removed meanwhile, so
// the file appears where it was asked for.
TEST_F(ReplacingFileWindows, TheFolderCannotBeRenamedWhileAFileIsWrittenIntoIt) {
    for (const bool userName : {true, false}) {
        SCOPED_TRACE(userName ? "a name the user gave" : "a name of the program's");
        fs::remove_all(dir / "folder");
        fs::create_directory(dir / "folder");
        std::unique_ptr<ReplacingFile> file =
            userName ? std::make_unique<ReplacingFile>(Utf8(dir / "folder" / "out.csv"))
                     : std::make_unique<ReplacingFile>(
                           NewFileIn{Utf8(dir / "folder"), [](int) { return std::string("out.csv"); }, 1});
        file->Write(kContent.data(), kContent.size());
        std::error_code renamed;
        // The overload with an error code is used because the refusal is the expected outcome; the
        // other one would throw.
        fs::rename(dir / "folder", dir / "moved", renamed);
        EXPECT_TRUE(renamed) << "renamed while written";
        file->Commit();
        // The writer is destroyed before the folder is renamed, as it may hold the folder for as
        // long as it lives.
        file.reset();
        EXPECT_EQ(ReadAll(dir / "folder" / "out.csv"), kContent);
        // The throwing overload: a folder that is still held fails the test here.
        fs::rename(dir / "folder", dir / "moved");  // once the file is written
        EXPECT_EQ(test::NamesIn(dir), std::vector<std::string>{"moved"});
        // A "moved" folder left behind could make the next pass's first rename fail for the wrong
        // reason, hiding a folder that is not held.
        fs::remove_all(dir / "moved");
    }
}

// The file standard output goes to, named by its path, takes the bytes in place and is never
// flushed: a failing flush does not touch it.
TEST_F(ReplacingFileWindows, TheFileStandardOutputGoesToIsWrittenInPlaceUnflushed) {
    const fs::path captured = dir / "stdout.csv";
    // Text still buffered from earlier output would otherwise land in the captured file after the
    // redirection.
    std::fflush(stdout);
    // Keeps the real standard output reachable, so that descriptor 1 can be pointed back to it.
    const int saved = ::_dup(1);
    const int fd =
        ::_wopen(captured.wstring().c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    ASSERT_GE(fd, 0);
    ::_dup2(fd, 1);
    ::_close(fd);
    // Results are only stored while descriptor 1 is redirected and are checked after it is
    // restored: a failure message printed in between would go into the captured file.
    std::optional<FileError> result;
    bool named = false;
    {
        FileWriterFaults failing;
        failing.syncFile = EIO;
        const test::ScopedWriterFaults faults(failing);
        named = NamesStandardOutput(Utf8(captured));
        result = SaveTo(Utf8(captured));
    }
    ::_dup2(saved, 1);
    ::_close(saved);
    EXPECT_TRUE(named);
    // The streamed text is evaluated only when the expectation fails, so an empty result is never
    // dereferenced.
    EXPECT_FALSE(result) << result->what();
    EXPECT_EQ(ReadAll(captured), kContent);
    EXPECT_EQ(test::NamesIn(dir), std::vector<std::string>{"stdout.csv"});
    // The same path no longer counts once descriptor 1 is back: the answer follows the current
    // redirection, not the name.
    EXPECT_FALSE(NamesStandardOutput(Utf8(captured)));
}

// Temporary files left by a writer that was killed are removed the next time a file is written
// into their folder, only when they are this user's plain files with one name, a temporary name
// and no change for more than ten minutes.
TEST_F(ReplacingFileWindows, OldTemporaryFilesAreRemovedAndNoOthers) {
    const auto age = [](const fs::path& path, int minutes) {
        // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder, which the last of the
        // cases below needs.
        const HANDLE file = ::CreateFileW(path.wstring().c_str(), FILE_WRITE_ATTRIBUTES, 7, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        // Inside a lambda an assertion leaves only the lambda; the test is marked as failed but
        // goes on.
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        FILETIME now{};
        ::GetSystemTimeAsFileTime(&now);
        // FILETIME holds the time in two 32-bit halves; the union gives one 64-bit number, so the
        // subtraction borrows correctly.
        ULARGE_INTEGER t{};
        t.LowPart = now.dwLowDateTime;
        t.HighPart = now.dwHighDateTime;
        // File times count units of 100 ns, 10,000,000 to a second. Eleven minutes are 11 * 60 *
        // 10,000,000 = 6,600,000,000 units, too many for 32 bits, hence the cast before
        // multiplying.
        t.QuadPart -= static_cast<unsigned long long>(minutes) * 60 * 10'000'000;
        const FILETIME then{t.LowPart, t.HighPart};
        // The last argument is the time of the last write; the null ones leave creation and access
        // times alone.
        ASSERT_TRUE(::SetFileTime(file, nullptr, nullptr, &then));
        ::CloseHandle(file);
    };
    const auto file = [&](const char* name, int minutes) {
        std::ofstream(dir / name, std::ios::binary) << "left by a killed writer";
        // Aged after the stream has closed, because writing the content would set the time to now
        // again.
        age(dir / name, minutes);
    };
    file(".log.csv.AbC12xyZ.part", 11);     // removed
    file(".report.pdf.00000000.part", 60);  // removed
    file(".log.csv.AbC12xy0.part", 9);      // too recent
    file(".log.csv.AbC12x.part", 60);       // no temporary name: suffix too short
    file("log.csv.AbC12xyZ.part", 60);      // not a temporary name
    file(".linked.csv.AbC12xyZ.part", 60);  // has a second name
    ASSERT_TRUE(::CreateHardLinkW((dir / "second-link").wstring().c_str(),
                                  (dir / ".linked.csv.AbC12xyZ.part").wstring().c_str(), nullptr));
    // Aged again after linking, so that its second name, not a recent change, is what spares the
    // file.
    age(dir / ".linked.csv.AbC12xyZ.part", 60);
    // Matches the name pattern and is old enough; being a folder is what keeps it.
    fs::create_directory(dir / ".folder.csv.AbC12xyZ.part");
    age(dir / ".folder.csv.AbC12xyZ.part", 60);

    // The target's name has nothing in common with the leftovers, so they must be found by the
    // form of their names, not by the file being written.
    ReplaceFileWith(Utf8(dir / "new.csv"), kContent);
    EXPECT_EQ(test::NamesIn(dir), (std::vector<std::string>{".folder.csv.AbC12xyZ.part", ".linked.csv.AbC12xyZ.part",
                                                            ".log.csv.AbC12x.part", ".log.csv.AbC12xy0.part",
                                                            "log.csv.AbC12xyZ.part", "new.csv", "second-link"}));
}

// The mapping is not one to one: two codes give ENOENT and two give ENOSPC. Number and text are
// checked separately, since the text is looked up from the errno value and not from the Win32
// code.
TEST(WindowsFiles, Win32ErrorsBecomeTheErrnoValuesAndWordsOfLinux) {
    const struct {
        unsigned long win32;
        int errorNumber;
        const char* text;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, ENOENT, "No such file or directory"},
        {ERROR_PATH_NOT_FOUND, ENOENT, "No such file or directory"},
        {ERROR_ACCESS_DENIED, EACCES, "Permission denied"},
        {ERROR_DISK_FULL, ENOSPC, "No space left on device"},
        {ERROR_HANDLE_DISK_FULL, ENOSPC, "No space left on device"},
        {ERROR_FILE_EXISTS, EEXIST, "File exists"},
        {ERROR_WRITE_PROTECT, EROFS, "Read-only file system"},
        {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG, "File name too long"},
        {ERROR_CRC, EIO, "Input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.win32);
        EXPECT_EQ(ErrnoOfWin32(c.win32), c.errorNumber);
        EXPECT_EQ(SystemErrorText(c.errorNumber), c.text);
    }
}

}  // namespace
}  // namespace kx470
