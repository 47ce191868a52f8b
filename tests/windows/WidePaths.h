// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Paths in the Windows build's tests as the programs take them, UTF-8, and files read by their
// wide names: the C library's narrow calls would go through the ANSI code page.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kx470::test {

inline std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

inline std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace kx470::test
