// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A folder of its own for one test, so that leftovers can be seen, removed with all it holds
// when the test ends, whatever permissions the test left on it or on folders inside it.

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

namespace kx470::test {

// Every name in a folder, sorted: what a save or a failure left there, temporary files included.
inline std::vector<std::string> NamesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // UTF-8 on every system (on Windows string() would use the ANSI code page).
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class ScratchDir {
public:
    // A new folder /tmp/PREFIX-XXXXXX (on Windows in the user's temporary folder).
    explicit ScratchDir(const std::string& prefix) {
#if defined(_WIN32)
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
#else
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
#endif
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
        m_path = pattern;
    }
    ~ScratchDir() {
        namespace fs = std::filesystem;
        std::error_code ec;
        // Folders made read-only by a test are opened up again first, or their contents stay.
        fs::permissions(m_path, fs::perms::owner_all, ec);
        for (auto it = fs::recursive_directory_iterator(m_path, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, ec);
        }
        fs::remove_all(m_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace kx470::test
