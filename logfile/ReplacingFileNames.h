// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The names the file writer works with, the same on every platform: a path's folder and last
// component, and the hidden temporary names it gives a file while it is written.

#include <cstddef>
#include <string>
#include <string_view>

namespace kx470 {

// The folder of path ("." for a bare name) and its last component ("." when it ends in "/").
std::string FolderOf(const std::string& path);
std::string LastComponentOf(const std::string& path);
// name in folder, with one "/" between them.
std::string InFolder(const std::string& folder, const std::string& name);

// The letters of a temporary name's random part.
inline constexpr std::size_t kTemporarySuffixLength = 8;
// ".NAME.XXXXXXXX.part": hidden, so that a file dialog or a listing shows only finished files;
// NAME is cut after 200 bytes so that the whole stays within the system's limit.
std::string TemporaryName(const std::string& name, std::string_view suffix);
// A random suffix for TemporaryName.
std::string RandomTemporarySuffix();
// Whether name has the form TemporaryName gives.
bool IsTemporaryName(std::string_view name);

}  // namespace kx470
