// SPDX-License-Identifier: GPL-3.0-or-later
// The file writer on Windows: the same rules as on POSIX systems, in Win32's terms. The new
// content goes into a temporary file in the target's folder, marked hidden while it is written,
// is flushed with FlushFileBuffers, loses the hidden attribute (a move keeps attributes) and is
// moved to its name with MOVEFILE_WRITE_THROUGH, which is the durability step: Windows has no
// flush of a folder. The folder is held open without FILE_SHARE_DELETE while the file is
// written, so that it cannot be renamed or removed meanwhile. Names are UTF-8.
#include <cctype>
#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which they need.
// clang-format off
#include <aclapi.h>
// clang-format on

#include "logfile/ReplacingFile.h"
#include "logfile/ReplacingFileShared.h"
#include "logfile/WindowsFiles.h"

namespace kx470 {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr char kNotRegular[] = "is not a regular file";

int LastErrno() { return ErrnoOfWin32(::GetLastError()); }

HANDLE HandleOf(int fd) { return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

void Close(HANDLE& handle) {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
}

std::wstring Wide(const std::string& utf8, const std::string& path) {
    std::wstring wide;
    if (!ToWide(utf8, wide)) throw FileError(path, FileStep::Create, EILSEQ);
    return wide;
}

// A file's identity: its volume and its index on that volume.
struct FileId {
    DWORD volume = 0, high = 0, low = 0;
    bool operator==(const FileId&) const = default;
};

bool IdentifyFile(HANDLE handle, FileId& id, DWORD* attributes = nullptr) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) return false;
    id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    if (attributes != nullptr) *attributes = info.dwFileAttributes;
    return true;
}

// What stands at a name, seen without opening it for data and without following a link.
enum class Entry { Nothing, RegularFile, ReadOnlyFile, Link, Other };

Entry EntryAt(const std::wstring& path, DWORD& error) {
    error = ERROR_SUCCESS;
    const HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = ::GetLastError();
        return Entry::Nothing;
    }
    Entry entry = Entry::Other;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (::GetFileType(handle) == FILE_TYPE_DISK &&
        ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) {
        const bool link =
            (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(tag.ReparseTag);
        if ((tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            entry = Entry::Other;
        } else if (link) {
            entry = Entry::Link;
        } else {
            // Other reparse points (files kept in the cloud, deduplicated ones) are files.
            entry = (tag.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? Entry::ReadOnlyFile : Entry::RegularFile;
        }
    }
    ::CloseHandle(handle);
    return entry;
}

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND; }

// Names that are devices, not files: the device namespace (\\.\pipe\..., \\.\COM1) and the
// names Windows keeps for devices in every folder (NUL, CON, COM1, also with an extension).
bool IsDeviceName(const std::string& path) {
    if (path.size() >= 4 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/') &&
        path[2] == '.' && (path[3] == '\\' || path[3] == '/'))
        return true;
    std::string name = LastComponentOf(path);
    name = name.substr(0, name.find('.'));
    while (!name.empty() && (name.back() == ' ' || name.back() == ':')) name.pop_back();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (name == device) return true;
    }
    return name.size() == 4 && (name.starts_with("COM") || name.starts_with("LPT")) && name[3] >= '0' && name[3] <= '9';
}

// The user this process runs as, for telling whose a file is.
bool IsOwnedByThisUser(HANDLE file) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                          &descriptor) != ERROR_SUCCESS)
        return false;
    bool mine = false;
    HANDLE token = nullptr;
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        alignas(TOKEN_USER) unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
        DWORD length = 0;
        if (::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length)) {
            mine = ::EqualSid(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, owner) != FALSE;
        }
        ::CloseHandle(token);
    }
    ::LocalFree(descriptor);
    return mine;
}

std::int64_t SecondsSince(const FILETIME& time) {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<std::int64_t>(t.dwHighDateTime) << 32) | static_cast<std::int64_t>(t.dwLowDateTime);
    };
    return (ticks(now) - ticks(time)) / 10'000'000;
}

// A file left by a writer that was killed (ended from the task manager, a power cut): this
// user's, a plain file with one name, a temporary name, untouched for a while. It is held
// while it is looked at, so that what is removed is what was looked at; any error only
// leaves it.
void RemoveStaleTemporaries(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        ::FindFirstFileExW((folder + L"\\.*.part").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (!IsTemporaryName(ToUtf8(found.cFileName))) continue;
        const std::wstring path = folder + L"\\" + found.cFileName;
        HANDLE file = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL | DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file == INVALID_HANDLE_VALUE) continue;
        BY_HANDLE_FILE_INFORMATION info{};
        if (::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &info) &&
            (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
            info.nNumberOfLinks == 1 && SecondsSince(info.ftLastWriteTime) > kStaleTemporarySeconds &&
            IsOwnedByThisUser(file)) {
            FILE_DISPOSITION_INFO remove{TRUE};
            ::SetFileInformationByHandle(file, FileDispositionInfo, &remove, sizeof remove);
        }
        ::CloseHandle(file);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

void DeleteNoted(std::intptr_t, const char* path) {
    std::wstring wide;
    if (ToWide(path, wide)) ::DeleteFileW(wide.c_str());
}

// Runs on a thread of its own, for every console event. Returning FALSE hands the event on to
// the next handler, in the end the system's, which ends the process as it would have.
BOOL WINAPI RemoveTemporariesOnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: RemoveNotedTemporaries(DeleteNoted); break;
        default: break;
    }
    return FALSE;
}

}  // namespace

struct ReplacingFile::State {
    enum class Kind { Descriptor, UserName, NewName };

    ~State() { Discard(); }

    void Discard() noexcept;
    void OpenFolder(const std::string& folderName);
    void CreateContent(const std::string& stem);
    std::wstring InFolderWide(const std::string& name) const {
        return folderWide + (folderWide.ends_with(L'\\') ? L"" : L"\\") + Wide(name, path);
    }

    Kind kind = Kind::UserName;
    std::string path;  // for messages; NewName: the folder and the name
    bool mayReplace = true;
    int fd = -1;                            // Descriptor: a copy of the descriptor
    HANDLE file = INVALID_HANDLE_VALUE;     // where the content goes
    HANDLE flusher = INVALID_HANDLE_VALUE;  // the same file, for the early write-out's thread
    HANDLE folder = INVALID_HANDLE_VALUE;   // the target's folder, held so that it stays
    HANDLE lock = INVALID_HANDLE_VALUE;     // the file replaced, kept from other writers
    std::string folderPath;                 // as the caller gave it
    std::wstring folderWide;                // the same, absolute
    FileId folderId;
    std::string name;  // UserName: the name that is replaced
    NewFileIn newFile;
    bool existed = false;

    std::wstring temporary;  // the content's name until it has its own
    int slot = -1;           // its place in the table a console event removes temporary files by
    std::int64_t written = 0;
    WriteOut writeOut;
    bool committed = false;
};

void ReplacingFile::State::Discard() noexcept {
    writeOut.Stop();
    Close(flusher);
    Close(file);
    if (fd >= 0) ::_close(fd);
    fd = -1;
    if (!temporary.empty()) ::DeleteFileW(temporary.c_str());
    temporary.clear();
    ForgetTemporary(slot);
    Close(lock);
    Close(folder);
}

void ReplacingFile::State::OpenFolder(const std::string& folderName) {
    folderPath = folderName;
    const std::wstring wide = Wide(folderName, path);
    const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) throw FileError(path, FileStep::Create, LastErrno());
    folderWide.resize(length);
    folderWide.resize(::GetFullPathNameW(wide.c_str(), length, folderWide.data(), nullptr));
    while (folderWide.size() > 3 && (folderWide.back() == L'\\' || folderWide.back() == L'/')) folderWide.pop_back();
    // Without FILE_SHARE_DELETE: nobody renames or removes the folder while the file is written.
    folder =
        ::CreateFileW(folderWide.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        throw FileError(path, FileStep::Create, error == ERROR_FILE_NOT_FOUND ? ENOENT : ErrnoOfWin32(error));
    }
    DWORD attributes = 0;
    if (!IdentifyFile(folder, folderId, &attributes)) throw FileError(path, FileStep::Create, LastErrno());
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) throw FileError(path, FileStep::Create, ENOTDIR);
}

// The content's file in the folder under a hidden temporary name, which a console event may
// remove while it is open.
void ReplacingFile::State::CreateContent(const std::string& stem) {
    RemoveStaleTemporaries(folderWide);
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        const std::string candidate = TemporaryName(stem, RandomTemporarySuffix());
        const std::wstring wide = InFolderWide(candidate);
        file =
            ::CreateFileW(wide.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            temporary = wide;
            slot = NoteTemporary(0, ToUtf8(wide));
            return;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            throw FileError(path, FileStep::Create, ErrnoOfWin32(error));
    }
    throw FileError(path, FileStep::Create, EEXIST);
}

namespace {
void CommitContent(ReplacingFile::State& s);
}  // namespace

ReplacingFile::ReplacingFile(std::string path, bool mayReplace) : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.path = std::move(path);
    s.mayReplace = mayReplace;
    if (s.path.empty()) throw FileError(s.path, FileStep::Create, ENOENT);

    // A device (NUL, CON, a pipe) is refused without being opened.
    if (IsDeviceName(s.path)) throw FileError(s.path, FileStep::Create, EINVAL, kNotRegular);
    // The file standard output goes to takes the bytes as they come.
    if (NamesStandardOutput(s.path)) {
        s.kind = State::Kind::Descriptor;
        s.fd = ::_dup(_fileno(stdout));
        if (s.fd < 0) throw FileError(s.path, FileStep::Create, errno);
        ::_setmode(s.fd, _O_BINARY);
        return;
    }

    s.OpenFolder(FolderOf(s.path));
    s.name = LastComponentOf(s.path);
    const std::wstring target = s.InFolderWide(s.name);
    DWORD error = ERROR_SUCCESS;
    switch (EntryAt(target, error)) {
        case Entry::Nothing:
            if (!IsMissing(error)) throw FileError(s.path, FileStep::Create, ErrnoOfWin32(error));
            break;
        case Entry::RegularFile: s.existed = true; break;
        // Read-only is the user's word that the file stays as it is, whoever may write it.
        case Entry::ReadOnlyFile: throw FileError(s.path, FileStep::Create, EACCES);
        // Symbolic links and junctions are not followed: making one takes an administrator (or
        // developer mode), so one at the name of a log file is more likely planted than meant.
        case Entry::Link: throw FileError(s.path, FileStep::Create, EPERM, "is a symbolic link, not followed");
        case Entry::Other: throw FileError(s.path, FileStep::Create, EINVAL, kNotRegular);
    }
    if (s.existed && !mayReplace) throw FileError(s.path, FileStep::Create, EEXIST);
    if (s.existed) {
        // Opened for writing, though never written through: a file this user may not write is
        // not replaced behind its back, and a program writing it, or reading it without letting
        // others write, makes it refused. Held so that no other writer starts on it meanwhile.
        s.lock = ::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (s.lock == INVALID_HANDLE_VALUE) throw FileError(s.path, FileStep::Create, LastErrno());
        FileId id;
        DWORD attributes = 0;
        if (::GetFileType(s.lock) != FILE_TYPE_DISK || !IdentifyFile(s.lock, id, &attributes) ||
            (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
            throw FileError(s.path, FileStep::Create, EINVAL, kNotRegular);
    }
    s.CreateContent(s.name);
}

ReplacingFile::ReplacingFile(NewFileIn target) : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.kind = State::Kind::NewName;
    s.mayReplace = false;
    s.newFile = std::move(target);
    const std::string first = s.newFile.name(1);
    s.path = InFolder(s.newFile.folder, first);
    s.OpenFolder(s.newFile.folder);
    s.CreateContent(first);
}

ReplacingFile::ReplacingFile(int descriptor, std::string name) : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.kind = State::Kind::Descriptor;
    s.path = std::move(name);
    s.fd = ::_dup(descriptor);
    if (s.fd < 0) throw FileError(s.path, FileStep::Create, errno);
    // The bytes as they are: msvcrt's text mode would turn every CR LF into CR CR LF.
    ::_setmode(s.fd, _O_BINARY);
}

ReplacingFile::~ReplacingFile() = default;

const std::string& ReplacingFile::path() const { return m_state->path; }

bool ReplacingFile::InPlace() const { return m_state->kind == State::Kind::Descriptor; }

void ReplacingFile::Write(const char* data, std::size_t length) {
    State& s = *m_state;
    const HANDLE file = s.kind == State::Kind::Descriptor ? HandleOf(s.fd) : s.file;
    if (file == INVALID_HANDLE_VALUE) throw FileError(s.path, FileStep::Write, EBADF);
    int emptyWrites = 0;
    while (length > 0) {
        const DWORD chunk = length > 0x40000000 ? 0x40000000 : static_cast<DWORD>(length);
        DWORD written = 0;
        if (!::WriteFile(file, data, chunk, &written, nullptr)) throw FileError(s.path, FileStep::Write, LastErrno());
        if (written == 0) {
            // Only a broken file system takes nothing without an error; do not spin on it.
            if (++emptyWrites == 3) throw FileError(s.path, FileStep::Write, EIO);
            continue;
        }
        data += written;
        length -= written;
        s.written += written;
    }
}

void ReplacingFile::StartWriteOut() {
    State& s = *m_state;
    if (s.kind == State::Kind::Descriptor || s.file == INVALID_HANDLE_VALUE) return;
    // A handle of its own: a flush through the writer's handle would hold up its next write.
    if (s.flusher == INVALID_HANDLE_VALUE) s.flusher = ::ReOpenFile(s.file, GENERIC_WRITE, kShareAll, 0);
    if (s.flusher == INVALID_HANDLE_VALUE) return;
    const HANDLE flusher = s.flusher;
    // Errors show again, and count, at the final flush.
    s.writeOut.Request(s.written, [flusher](std::int64_t, std::int64_t) { (void)::FlushFileBuffers(flusher); });
}

void ReplacingFile::Commit() {
    State& s = *m_state;
    if (s.committed || (s.fd < 0 && s.file == INVALID_HANDLE_VALUE)) throw FileError(s.path, FileStep::Write, EBADF);
    try {
        CommitContent(s);
    } catch (const FileError&) {
        s.Discard();  // a failure leaves no temporary file, also while the writer is still held
        throw;
    }
}

namespace {

// The move that gives the content its name: 0, or an errno value.
int MoveInto(const ReplacingFile::State& s, const std::wstring& target, bool replace) {
    if (const int fault = InjectedFault(&FileWriterFaults::naming)) return fault;
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    return ::MoveFileExW(s.temporary.c_str(), target.c_str(), flags) ? 0 : LastErrno();
}

// Whether a failed move without replacing found its name taken (by anything: a file, a folder, a
// link), which Windows reports in more than one way.
bool NameTaken(const std::wstring& target, int error) {
    if (error == EEXIST) return true;
    DWORD lookup = ERROR_SUCCESS;
    return EntryAt(target, lookup) != Entry::Nothing || !IsMissing(lookup);
}

void CommitContent(ReplacingFile::State& s) {
    s.writeOut.Stop();
    Close(s.flusher);
    if (s.kind == ReplacingFile::State::Kind::Descriptor) {
        // Standard output is not flushed to the disk: a pipe or the console cannot be, and a file
        // it was sent to is the shell's to look after.
        const int fd = s.fd;
        s.fd = -1;
        if (::_close(fd) != 0) throw FileError(s.path, FileStep::Flush, errno);
        s.committed = true;
        return;
    }

    // The saved file is what allows the logger's storage to be erased, so it must be on stable
    // storage before it is reported as written; a flush that fails, for whatever reason, fails
    // the write.
    if (const int fault = InjectedFault(&FileWriterFaults::syncFile); fault || !::FlushFileBuffers(s.file))
        throw FileError(s.path, FileStep::Flush, fault ? fault : LastErrno());
    if (!::CloseHandle(s.file)) {
        s.file = INVALID_HANDLE_VALUE;
        throw FileError(s.path, FileStep::Flush, LastErrno());
    }
    s.file = INVALID_HANDLE_VALUE;

    // The folder is held, but a network share may not keep to that: the file would not appear
    // where it was asked for.
    FileId now;
    const HANDLE again = ::CreateFileW(s.folderWide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const bool same = again != INVALID_HANDLE_VALUE && IdentifyFile(again, now) && now == s.folderId;
    if (again != INVALID_HANDLE_VALUE) ::CloseHandle(again);
    if (!same) {
        throw FileError(s.path, FileStep::Replace, ENOENT,
                        "the folder " + s.folderPath + " was moved or removed while the file was written");
    }

    // A move keeps the attributes: the finished file must not stay hidden.
    if (const int fault = InjectedFault(&FileWriterFaults::attributes);
        fault || !::SetFileAttributesW(s.temporary.c_str(), FILE_ATTRIBUTE_NORMAL))
        throw FileError(s.path, FileStep::Replace, fault ? fault : LastErrno());

    if (s.kind == ReplacingFile::State::Kind::UserName) {
        const std::wstring target = s.InFolderWide(s.name);
        if (s.mayReplace) {
            // Only a regular file is replaced, also one that appeared meanwhile.
            DWORD error = ERROR_SUCCESS;
            const Entry entry = EntryAt(target, error);
            if (entry == Entry::Link || entry == Entry::Other)
                throw FileError(s.path, FileStep::Replace, EINVAL, kNotRegular);
        }
        // A file that is open cannot be replaced; nothing of ours writes it meanwhile.
        Close(s.lock);
        if (const int error = MoveInto(s, target, s.mayReplace)) throw FileError(s.path, FileStep::Replace, error);
    } else {
        int error = EEXIST;
        for (int n = 1; n <= s.newFile.names && error != 0; ++n) {
            const std::string candidate = s.newFile.name(n);
            const std::wstring target = s.InFolderWide(candidate);
            error = MoveInto(s, target, /*replace=*/false);
            if (error == 0) {
                s.path = InFolder(s.newFile.folder, candidate);
            } else if (!NameTaken(target, error)) {
                throw FileError(s.path, FileStep::Replace, error);
            }
        }
        if (error != 0) throw FileError(s.path, FileStep::Replace, EEXIST, "no free name in " + s.newFile.folder);
    }
    s.temporary.clear();
    s.committed = true;
    s.Discard();
}

}  // namespace

bool NamesStandardOutput(const std::string& path) {
    return !path.empty() && !IsDeviceName(path) && IsSameFileAs(path, _fileno(stdout));
}

void RemoveTemporaryFilesOnTerminationSignals() { ::SetConsoleCtrlHandler(RemoveTemporariesOnConsoleEvent, TRUE); }

}  // namespace kx470
