// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fuzz/SeedFiles.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kx470::fuzz {

std::vector<std::filesystem::path> SeedsIn(const char* folder) {
    std::vector<std::filesystem::path> seeds;
    std::error_code error;
    // The error_code forms of the iterator make an unreadable folder end the loop instead of
    // throwing, and the reason stays in error for the check below.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file()) seeds.push_back(it->path());
    }
    std::sort(seeds.begin(), seeds.end());
    // An error part-way through also drops the seeds already found, so a caller gets the whole
    // folder or nothing.
    if (error || seeds.empty()) {
        std::fprintf(stderr, "%s: %s\n", folder, error ? error.message().c_str() : "no seeds");
        seeds.clear();
    }
    return seeds;
}

std::string ReadSeed(const std::filesystem::path& seed) {
    std::ifstream in(seed, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace kx470::fuzz
