// SPDX-License-Identifier: GPL-3.0-or-later
#include "logfile/WindowsFiles.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace kx470 {

// Gives Windows files the descriptor and errno behaviour of POSIX calls. Paths arrive as UTF-8 and
// pass through ToWide before a wide-character Win32 call sees them. When such a call fails,
// opening and identifying a path put GetLastError() through ErrnoOfWin32 into errno, and
// PosixErrorText can turn that number into a message. The comparison of a path with an open
// descriptor reports only true or false. No state is kept between calls apart from errno, so a
// caller has to read it before another call changes it.
bool ToWide(std::string_view utf8, std::wstring& wide) {
    wide.clear();
    // Empty input is answered here because MultiByteToWideChar rejects a length of zero, which
    // would otherwise be reported as EILSEQ.
    if (utf8.empty()) return true;
    const int size = static_cast<int>(utf8.size());
    // With no output buffer the call only counts UTF-16 units. MB_ERR_INVALID_CHARS makes
    // malformed bytes fail instead of being replaced, so a bad name cannot turn into a different
    // one.
    const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (length <= 0) {
        errno = EILSEQ;
        return false;
    }
    // The explicit input size means no terminator is counted: the two bytes C3 A9 give length 1.
    // The wstring supplies its own terminator for c_str().
    wide.resize(static_cast<std::size_t>(length));
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), length);
    return true;
}

// Measures first, then converts into a string of exactly that size. Unlike ToWide it reports no
// error: a failed measurement yields an empty string, the same as empty input.
std::string ToUtf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

// Several Win32 codes share one errno value, so the original code cannot be recovered from the
// result. Codes not listed become EIO.
int ErrnoOfWin32(unsigned long error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_BAD_PATHNAME: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_NETWORK_ACCESS_DENIED:
        case ERROR_CANNOT_MAKE:
        case ERROR_PRIVILEGE_NOT_HELD: return EACCES;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return EWOULDBLOCK;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_WRITE_PROTECT: return EROFS;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_NOT_SAME_DEVICE: return EXDEV;
        case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA: return EPIPE;
        case ERROR_INVALID_HANDLE: return EBADF;
        case ERROR_DIRECTORY: return ENOTDIR;
        case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_PARAMETER: return EINVAL;
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION: return EOPNOTSUPP;
        case ERROR_CALL_NOT_IMPLEMENTED: return ENOSYS;
        case ERROR_NOT_READY:
        case ERROR_DEV_NOT_EXIST: return ENODEV;
        case ERROR_FILE_TOO_LARGE: return EFBIG;
        case ERROR_CANT_RESOLVE_FILENAME: return ELOOP;
        default: return EIO;
    }
}

int OpenToRead(const std::string& path) {
    std::wstring wide;
    if (!ToWide(path, wide)) return -1;
    // Checked before opening because CreateFileW refuses a folder with an access error, which
    // would come out as EACCES. If the attributes cannot be read, the open below goes ahead and
    // supplies the reason.
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        errno = EISDIR;
        return -1;
    }
    // Others may go on writing or even replace the file while it is read, as on Linux.
    const HANDLE file =
        ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        errno = ErrnoOfWin32(::GetLastError());
        return -1;
    }
    // On success the descriptor owns the handle, so closing the descriptor closes both. _O_BINARY
    // keeps the C runtime from translating line ends or stopping at a Ctrl-Z byte.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    // Ownership did not pass on, so the handle must be closed here.
    if (fd < 0) {
        ::CloseHandle(file);
        errno = EMFILE;
    }
    return fd;
}

// Fills identity only once every step has succeeded; on failure it keeps its previous contents.
bool IdentifyPath(const std::string& path, PathIdentity& identity) {
    std::wstring wide;
    if (!ToWide(path, wide)) return false;
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder. Attribute access is
    // enough, as no contents are read.
    const HANDLE file =
        ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        errno = ErrnoOfWin32(::GetLastError());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(file, &info) != FALSE;
    // Translated before CloseHandle, which may overwrite the last error.
    if (!known) errno = ErrnoOfWin32(::GetLastError());
    ::CloseHandle(file);
    if (!known) return false;
    identity.isFolder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    identity.volume = info.dwVolumeSerialNumber;
    // The cast widens the high half before the shift, which a 32-bit value could not hold: high 1
    // and low 2 give 0x100000002.
    identity.index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

// False also covers every case where the comparison could not be made, so it does not prove that
// the files differ.
bool IsSameFileAs(const std::string& path, int descriptor) {
    std::wstring wide;
    if (!ToWide(path, wide)) return false;
    // This handle still belongs to the descriptor and must not be closed here, unlike the one
    // opened below.
    const auto other = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
    if (other == INVALID_HANDLE_VALUE || ::GetFileType(other) != FILE_TYPE_DISK) return false;
    // Zero access asks for metadata only, so the query can work on a file whose contents may not
    // be read.
    const HANDLE file = ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    // An index is unique only within its volume, so both must match. The handles stay open
    // throughout, which keeps either index from being reused meanwhile.
    const bool same = ::GetFileInformationByHandle(file, &a) && ::GetFileInformationByHandle(other, &b) &&
                      a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
                      a.nFileIndexLow == b.nFileIndexLow;
    ::CloseHandle(file);
    return same;
}

std::string PosixErrorText(int errorNumber) {
    switch (errorNumber) {
        case EPERM: return "Operation not permitted";
        case ENOENT: return "No such file or directory";
        case EINTR: return "Interrupted system call";
        case EIO: return "Input/output error";
        case ENXIO: return "No such device or address";
        case EBADF: return "Bad file descriptor";
        case EAGAIN: return "Resource temporarily unavailable";
        case ENOMEM: return "Cannot allocate memory";
        case EACCES: return "Permission denied";
        case EBUSY: return "Device or resource busy";
        case EEXIST: return "File exists";
        case EXDEV: return "Invalid cross-device link";
        case ENODEV: return "No such device";
        case ENOTDIR: return "Not a directory";
        case EISDIR: return "Is a directory";
        case EINVAL: return "Invalid argument";
        case EMFILE: return "Too many open files";
        case EFBIG: return "File too large";
        case ENOSPC: return "No space left on device";
        case EROFS: return "Read-only file system";
        case EPIPE: return "Broken pipe";
        case ENAMETOOLONG: return "File name too long";
        case ENOSYS: return "Function not implemented";
        case ENOTEMPTY: return "Directory not empty";
        case EILSEQ: return "Invalid or incomplete multibyte or wide character";
        case ELOOP: return "Too many levels of symbolic links";
        case EOPNOTSUPP: return "Operation not supported";
        // Can stand beside EAGAIN because the Windows C runtime gives the two different values;
        // where they are equal, the duplicate case would not compile.
        case EWOULDBLOCK: return "Resource temporarily unavailable";
        default: return std::strerror(errorNumber);
    }
}

}  // namespace kx470
