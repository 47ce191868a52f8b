// SPDX-License-Identifier: GPL-3.0-or-later
// The file writer's parts that are the same on every platform; the writer itself is in the
// platform's file (ReplacingFilePosix.cpp, ReplacingFileWindows.cpp).
#include "logfile/ReplacingFile.h"

#include <algorithm>
#include <atomic>
#include <random>

#include "logfile/ReplacingFileShared.h"

namespace kx470 {
namespace {

// Holds what the platform writers share: splitting and joining paths, naming temporary files, and
// three pieces of shared state. A writer notes its temporary file in a fixed table and forgets it
// once the file is renamed or removed, while a signal handler may walk that table at any moment,
// so an atomic state guards each slot instead of a lock. Early write-out runs on one thread per
// writer, which has to be stopped before the file's descriptor is closed.
constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::string_view kTemporaryEnd = ".part";
// The longest temporary name is then 1 + 200 + 1 + 8 + 5 = 215 bytes, dots and ending included.
constexpr std::size_t kMaxStem = 200;

#if defined(_WIN32)
constexpr const char* kSeparators = "\\/";  // the first is the one put between names
// "C:" and "C:\": a drive's current folder and its root, which a path's folder may be.
bool IsDrive(const std::string& path, std::size_t length) {
    return length >= 2 && path[1] == ':' && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}
#else
constexpr const char* kSeparators = "/";
bool IsDrive(const std::string&, std::size_t) { return false; }
#endif

bool IsSeparator(char c) { return std::string_view(kSeparators).find(c) != std::string_view::npos; }

}  // namespace

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of(kSeparators);
    if (slash == std::string::npos) return IsDrive(path, path.size()) ? path.substr(0, 2) : ".";
    if (slash == 0) return path.substr(0, 1);
    // "C:\x" keeps its separator, since "C:" alone would mean the drive's current folder.
    if (slash == 2 && IsDrive(path, 2)) return path.substr(0, 3);
    return path.substr(0, slash);
}

std::string LastComponentOf(const std::string& path) {
    auto slash = path.find_last_of(kSeparators);
    if (slash == std::string::npos && IsDrive(path, path.size())) slash = 1;
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.empty() ? std::string(".") : name;
}

std::string InFolder(const std::string& folder, const std::string& name) {
    // For the same reason nothing is put between "C:" and the name: a separator would lead to the
    // drive's root.
    if (folder.empty() || IsSeparator(folder.back()) || (folder.size() == 2 && IsDrive(folder, 2))) {
        return folder + name;
    }
    return folder + kSeparators[0] + name;
}

// A three-byte character on bytes 199 to 201 moves the cut from 200 back to 199, so it is left out
// whole.
std::string TemporaryName(const std::string& name, std::string_view suffix) {
    // Cut before a byte that continues a UTF-8 character, never inside one.
    std::size_t stem = std::min(name.size(), kMaxStem);
    while (stem > 0 && stem < name.size() && (static_cast<unsigned char>(name[stem]) & 0xC0) == 0x80) --stem;
    return "." + name.substr(0, stem) + "." + std::string(suffix) + std::string(kTemporaryEnd);
}

std::string RandomTemporarySuffix() {
    thread_local std::mt19937 random(std::random_device{}());
    std::string suffix(kTemporarySuffixLength, 'x');
    for (char& c : suffix) c = kLetters[random() % kLetters.size()];
    return suffix;
}

bool IsTemporaryName(std::string_view name) {
    // "." NAME "." SUFFIX ".part", NAME at least one byte.
    const std::size_t tail = 1 + kTemporarySuffixLength + kTemporaryEnd.size();
    // The tail is 14 bytes, so the shortest match has 16; checking the length first keeps the
    // index and substr calls below in range.
    if (name.size() < 2 + tail || name.front() != '.' ||
        name.substr(name.size() - kTemporaryEnd.size()) != kTemporaryEnd)
        return false;
    if (name[name.size() - tail] != '.') return false;
    const std::string_view suffix = name.substr(name.size() - tail + 1, kTemporarySuffixLength);
    return suffix.find_first_not_of(kLetters) == std::string_view::npos;
}

// ---- The temporary files a signal removes ----------------------------------------------------

namespace {

// A slot is free (0), being filled (1) or names a temporary file (2).
struct TemporarySlot {
    std::atomic<int> state{0};
    std::intptr_t place = 0;
    char name[kMaxNotedName + 1] = {};
};
constexpr int kSlots = 64;
TemporarySlot g_temporaries[kSlots];
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

}  // namespace

// Returns the slot, or -1 when the name is too long or all slots are taken; the writer still works
// then, but a signal will not remove its file.
int NoteTemporary(std::intptr_t place, std::string_view name) {
    if (name.size() > kMaxNotedName) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        // Moving from 0 to 1 claims the slot for this thread, and the handler passes over state 1,
        // so it cannot read a half-written name.
        if (!g_temporaries[i].state.compare_exchange_strong(expected, 1)) continue;
        g_temporaries[i].place = place;
        name.copy(g_temporaries[i].name, name.size());
        g_temporaries[i].name[name.size()] = '\0';
        g_temporaries[i].state.store(2, std::memory_order_release);
        return i;
    }
    return -1;
}

// Must come before the folder descriptor kept in place is closed, or a signal could use a reused
// number. Setting slot to -1 makes a second call harmless.
void ForgetTemporary(int& slot) {
    if (slot >= 0) g_temporaries[slot].state.store(0, std::memory_order_release);
    slot = -1;
}

// Runs inside a signal handler on POSIX, so neither this loop nor remove may lock or allocate
// there.
void RemoveNotedTemporaries(void (*remove)(std::intptr_t place, const char* name)) {
    for (TemporarySlot& slot : g_temporaries) {
        if (slot.state.load(std::memory_order_acquire) == 2) remove(slot.place, slot.name);
    }
}

// ---- Faults for tests ------------------------------------------------------------------------

namespace {
std::mutex g_faultsMutex;
FileWriterFaults g_faults;
}  // namespace

void SetFileWriterFaultsForTests(const FileWriterFaults& faults) {
    std::lock_guard<std::mutex> lock(g_faultsMutex);
    g_faults = faults;
}

int InjectedFault(int FileWriterFaults::*fault) {
    std::lock_guard<std::mutex> lock(g_faultsMutex);
    return g_faults.*fault;
}

// ---- Writing out early -----------------------------------------------------------------------

void WriteOut::Request(std::int64_t upTo, const Push& push) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (upTo <= m_requested || m_stopping) return;
        m_requested = upTo;
        // The first request starts the thread with its own copy of push; the push of later
        // requests is ignored.
        if (!m_thread.joinable()) m_thread = std::thread([this, push] { Run(push); });
    }
    m_wake.notify_one();
}

void WriteOut::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    // True if no request ever started the thread, or if an earlier Stop has joined it, so Commit
    // and Discard can both call this.
    if (!m_thread.joinable()) return;
    m_wake.notify_one();
    m_thread.join();
}

void WriteOut::Run(Push push) {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || m_requested > m_done; });
        // Stopping wins over a pending range; Commit's own sync covers what was not pushed.
        if (m_stopping) return;
        const std::int64_t from = m_done;
        // Requests made during a push merge: with m_done at 100 and requests for 300 and then 500,
        // one push covers 100 to 500.
        const std::int64_t to = m_requested;
        // Released during the push, so that Request does not wait for the disk.
        lock.unlock();
        push(from, to);
        lock.lock();
        m_done = to;
    }
}

// ---- Every platform --------------------------------------------------------------------------

void ReplaceFileWith(const std::string& path, std::string_view bytes) {
    // If Write or Commit throws, the destructor of file clears away the temporary file.
    ReplacingFile file(path);
    file.Write(bytes.data(), bytes.size());
    file.Commit();
}

}  // namespace kx470
