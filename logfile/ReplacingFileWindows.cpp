// SPDX-License-Identifier: GPL-3.0-or-later
// The file writer on Windows: the same steps as on POSIX systems, in Win32's terms. The new
// content goes into a temporary file in the target's folder, marked hidden while it is written,
// is flushed with FlushFileBuffers, loses the hidden attribute (a move keeps attributes) and is
// moved over the target with MOVEFILE_WRITE_THROUGH, which is the durability step: Windows has
// no flush of a folder. A device (NUL, CON, a pipe) is written in place. Names are UTF-8.
#include <cerrno>
#include <random>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "logfile/ReplacingFile.h"
#include "logfile/WindowsFiles.h"

namespace kx470 {
namespace {

HANDLE HandleOf(int fd) { return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

int LastErrno() { return ErrnoOfWin32(::GetLastError()); }

std::wstring Wide(const std::string& path, const std::string& nameForMessages) {
    std::wstring wide;
    if (!ToWide(path, wide)) throw FileError(nameForMessages, FileStep::Create, EILSEQ);
    return wide;
}

// A CRT descriptor that owns handle (closed by _close), so that the class keeps one kind of
// member on both systems.
int DescriptorOf(HANDLE handle) {
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        errno = EMFILE;
    }
    return fd;
}

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
    return path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name in the target's folder that nothing else uses, marked hidden so that Explorer and a
// file dialog show only the finished file. Returns a descriptor, or -1 with errno set.
int CreateTemporary(const std::string& finalPath, std::string& tempPath) {
    std::random_device seed;
    std::mt19937 random(seed());
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string directory = DirectoryOf(finalPath);
    if (directory == ".") directory.clear();
    const std::string stem = "." + NameOf(finalPath).substr(0, 200) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(8, 'x');
        for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
        tempPath = directory + stem + suffix + ".part";
        std::wstring wide;
        if (!ToWide(tempPath, wide)) return -1;
        const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file != INVALID_HANDLE_VALUE) return DescriptorOf(file);
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            errno = ErrnoOfWin32(error);
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

// The file a symbolic link (or a chain of them) names, which is what gets replaced; empty
// when it cannot be told.
std::string FinalPathOf(HANDLE file) {
    wchar_t buffer[MAX_PATH + 8];
    const DWORD length = ::GetFinalPathNameByHandleW(file, buffer, MAX_PATH + 8, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= MAX_PATH + 8) return {};
    return ToUtf8(std::wstring_view(buffer, length));
}

}  // namespace

ReplacingFile::ReplacingFile(std::string path, bool mayReplace) : m_path(std::move(path)), m_mayReplace(mayReplace) {
    if (m_path.empty()) throw FileError(m_path, FileStep::Create, ENOENT);
    const std::wstring wide = Wide(m_path, m_path);
    m_finalPath = m_path;

    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        throw FileError(m_path, FileStep::Create, EISDIR);
    }
    // Read-only is the user's word that the file stays as it is, whoever may write it.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        throw FileError(m_path, FileStep::Create, EACCES);
    }
    // Opened for writing, though never written through when it is a file: a file this user may
    // not write (read-only included) is not replaced behind its back, and a program that holds
    // it open without letting others write (as a writer does) makes it refused.
    const HANDLE existing =
        ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) throw FileError(m_path, FileStep::Create, ErrnoOfWin32(error));
    } else if (::GetFileType(existing) != FILE_TYPE_DISK) {
        // A device or a pipe cannot be replaced; it takes the bytes as they come.
        m_fd = DescriptorOf(existing);
        if (m_fd < 0) throw FileError(m_path, FileStep::Create, errno);
        return;
    } else {
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            const std::string target = FinalPathOf(existing);
            if (!target.empty()) m_finalPath = target;
        }
        ::CloseHandle(existing);
        if (!mayReplace) throw FileError(m_path, FileStep::Create, EEXIST);
    }

    m_fd = CreateTemporary(m_finalPath, m_tempPath);
    if (m_fd < 0) {
        const int error = errno;
        m_tempPath.clear();
        throw FileError(m_path, FileStep::Create, error);
    }
}

ReplacingFile::ReplacingFile(int descriptor, std::string name) : m_path(std::move(name)) {
    m_fd = ::_dup(descriptor);
    if (m_fd < 0) throw FileError(m_path, FileStep::Create, errno);
    // The bytes as they are: msvcrt's text mode would turn every CR LF into CR CR LF.
    ::_setmode(m_fd, _O_BINARY);
}

ReplacingFile::~ReplacingFile() {
    if (!m_committed) Discard();
}

void ReplacingFile::Discard() noexcept {
    if (m_fd >= 0) ::_close(m_fd);
    m_fd = -1;
    if (!m_tempPath.empty()) {
        std::wstring wide;
        if (ToWide(m_tempPath, wide)) ::DeleteFileW(wide.c_str());
    }
    m_tempPath.clear();
}

void ReplacingFile::Write(const char* data, std::size_t length) {
    const HANDLE file = HandleOf(m_fd);
    if (file == INVALID_HANDLE_VALUE) throw FileError(m_path, FileStep::Write, EBADF);
    int emptyWrites = 0;
    while (length > 0) {
        const DWORD chunk = length > 0x40000000 ? 0x40000000 : static_cast<DWORD>(length);
        DWORD written = 0;
        if (!::WriteFile(file, data, chunk, &written, nullptr)) throw FileError(m_path, FileStep::Write, LastErrno());
        if (written == 0) {
            if (++emptyWrites == 3) throw FileError(m_path, FileStep::Write, EIO);
            continue;
        }
        data += written;
        length -= written;
    }
}

void ReplacingFile::Commit() {
    if (m_committed || m_fd < 0) throw FileError(m_path, FileStep::Write, EBADF);
    // The saved file is what allows the logger's storage to be erased, so it must be on stable
    // storage before it is reported as written. A pipe or the console cannot be flushed.
    const HANDLE file = HandleOf(m_fd);
    if (!::FlushFileBuffers(file) && ::GetFileType(file) == FILE_TYPE_DISK) {
        throw FileError(m_path, FileStep::Flush, LastErrno());
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::_close(fd) != 0) throw FileError(m_path, FileStep::Flush, errno);
    if (InPlace()) {
        m_committed = true;
        return;
    }

    const std::wstring temp = Wide(m_tempPath, m_path);
    const std::wstring target = Wide(m_finalPath, m_path);
    if (!::SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL)) {
        throw FileError(m_path, FileStep::Replace, LastErrno());
    }
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name exists, so a file that
    // appeared meanwhile is kept.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (m_mayReplace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!::MoveFileExW(temp.c_str(), target.c_str(), flags)) throw FileError(m_path, FileStep::Replace, LastErrno());
    m_tempPath.clear();
    m_committed = true;
}

void ReplaceFileWith(const std::string& path, std::string_view bytes) {
    ReplacingFile file(path);
    file.Write(bytes.data(), bytes.size());
    file.Commit();
}

}  // namespace kx470
