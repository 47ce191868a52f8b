// SPDX-License-Identifier: GPL-3.0-or-later
// The file writer's parts that are the same on every platform; the writer itself is in the
// platform's file (ReplacingFilePosix.cpp).
#include "logfile/ReplacingFile.h"

#include <random>

#include "logfile/ReplacingFileNames.h"

namespace kx470 {
namespace {

constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::string_view kTemporaryEnd = ".part";
constexpr std::size_t kMaxStem = 200;

}  // namespace

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string LastComponentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.empty() ? std::string(".") : name;
}

std::string InFolder(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string TemporaryName(const std::string& name, std::string_view suffix) {
    return "." + name.substr(0, kMaxStem) + "." + std::string(suffix) + std::string(kTemporaryEnd);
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
    if (name.size() < 2 + tail || name.front() != '.' ||
        name.substr(name.size() - kTemporaryEnd.size()) != kTemporaryEnd)
        return false;
    if (name[name.size() - tail] != '.') return false;
    const std::string_view suffix = name.substr(name.size() - tail + 1, kTemporarySuffixLength);
    return suffix.find_first_not_of(kLetters) == std::string_view::npos;
}

void ReplaceFileWith(const std::string& path, std::string_view bytes) {
    ReplacingFile file(path);
    file.Write(bytes.data(), bytes.size());
    file.Commit();
}

}  // namespace kx470
