// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Windows only: what the POSIX calls of the other files do, through the wide-character API so
// that every name is UTF-8 as on Linux, with Win32 errors turned into the errno values (and so
// the messages) the Linux build gives.

#include <string>
#include <string_view>

namespace kx470 {

// UTF-8 to UTF-16 and back. ToWide fails (false, errno EILSEQ) on bytes that are not UTF-8.
bool ToWide(std::string_view utf8, std::wstring& wide);
std::string ToUtf8(std::wstring_view wide);

// The errno value that stands for a Win32 error code (GetLastError()).
int ErrnoOfWin32(unsigned long error);

// Opens an existing file to read it, in binary mode: a descriptor, or -1 with errno set (a
// folder gives EISDIR, as reading one does on Linux).
int OpenToRead(const std::string& path);

// What stands at path, links followed: whether it is a folder, and which file it is (volume
// and file index, the inode number msvcrt's stat lacks). False with errno set when nothing
// can be looked at there.
struct PathIdentity {
    bool isFolder = false;
    unsigned long long volume = 0;
    unsigned long long index = 0;
};
bool IdentifyPath(const std::string& path, PathIdentity& identity);

// Whether path names the very file (volume and file index) that descriptor writes to.
bool IsSameFileAs(const std::string& path, int descriptor);

// glibc's wording of an errno value, so that messages read the same on both systems; the C
// library's own for a value glibc does not know.
std::string PosixErrorText(int errorNumber);

}  // namespace kx470
