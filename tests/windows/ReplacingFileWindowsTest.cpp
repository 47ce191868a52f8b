// SPDX-License-Identifier: GPL-3.0-or-later
// The file writer on Windows: what the POSIX writer's tests check, in Win32's terms (hidden
// temporary file, write-through move, sharing instead of flock), and names outside the ANSI
// code page.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "logfile/FileError.h"
#include "logfile/ReplacingFile.h"
#include "logfile/WindowsFiles.h"
#include "tests/support/ScratchDir.h"

namespace kx470 {
namespace {

namespace fs = std::filesystem;

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

DWORD AttributesOf(const fs::path& path) { return ::GetFileAttributesW(path.wstring().c_str()); }

class ReplacingFileWindows : public ::testing::Test {
protected:
    test::ScratchDir scratch{"kx470-winfile"};
    const fs::path dir = scratch.path();
};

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
    std::ofstream(target, std::ios::binary) << "earlier";
    ReplacingFile file(Utf8(target));
    file.Write("new", 3);
    const std::vector<std::string> names = test::NamesIn(dir);
    ASSERT_EQ(names.size(), 2u);
    const fs::path temporary = dir / (names[0] == "log.csv" ? names[1] : names[0]);
    EXPECT_NE(AttributesOf(temporary) & FILE_ATTRIBUTE_HIDDEN, 0u) << temporary.string();
    EXPECT_EQ(ReadAll(target), "earlier");
    file.Commit();
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_EQ(AttributesOf(target) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(test::NamesIn(dir), std::vector<std::string>{"log.csv"});
}

TEST_F(ReplacingFileWindows, AnUncommittedFileLeavesTheEarlierOneAndNoTemporaryFile) {
    const fs::path target = dir / "log.csv";
    std::ofstream(target, std::ios::binary) << "earlier";
    {
        ReplacingFile file(Utf8(target));
        file.Write("half", 4);
    }
    EXPECT_EQ(ReadAll(target), "earlier");
    EXPECT_EQ(test::NamesIn(dir), std::vector<std::string>{"log.csv"});
}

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
    const std::string cases[] = {
        "\xD0\x94\xD0\xBE\xD0\xBC-\xE6\xB8\xA9\xE5\xBA\xA6.csv",  // Cyrillic and CJK
        "sub\\with backslashes.csv",
        "sub/forward.csv",
    };
    fs::create_directory(dir / "sub");
    for (const std::string& name : cases) {
        SCOPED_TRACE(name);
        const std::string path = Utf8(dir) + "\\" + name;
        ReplaceFileWith(path, "bytes");
        EXPECT_EQ(ReadAll(PathOf(path)), "bytes");
    }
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
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);

    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {Utf8(dir / "missing" / "x.csv"), "No such file or directory"},
        {Utf8(dir), "Is a directory"},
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
            EXPECT_EQ(e.what(), "Cannot create " + c.path + ": " + c.message);
        }
    }
    ::CloseHandle(writer);
    ::SetFileAttributesW(readOnly.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadAll(readOnly), "kept");
    EXPECT_EQ(ReadAll(held), "kept");
    EXPECT_EQ(test::NamesIn(dir), (std::vector<std::string>{"held.csv", "read-only.csv"}));
}

TEST_F(ReplacingFileWindows, ADeviceIsWrittenInPlace) {
    ReplacingFile file("NUL");
    EXPECT_TRUE(file.InPlace());
    file.Write("gone", 4);
    file.Commit();
    EXPECT_TRUE(test::NamesIn(dir).empty());
}

// Standard output is in text mode unless told: CR LF would become CR CR LF.
TEST_F(ReplacingFileWindows, ADescriptorInTextModeGetsTheBytesUnchanged) {
    const fs::path out = dir / "stdout.csv";
    const int fd = ::_wopen(out.wstring().c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_TEXT, _S_IREAD | _S_IWRITE);
    ASSERT_GE(fd, 0);
    {
        ReplacingFile file(fd, "standard output");
        file.Write("a\r\nb\n", 5);
        file.Commit();
    }
    ::_close(fd);
    EXPECT_EQ(ReadAll(out), "a\r\nb\n");
}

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
