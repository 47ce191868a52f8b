// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The seeds of a corpus folder, for the corpus checks of the fuzz targets.

#include <filesystem>
#include <string>
#include <vector>

namespace kx470::fuzz {

// The regular files in folder, sorted by name. None, with the reason on standard error, when
// the folder cannot be read or holds no seed.
std::vector<std::filesystem::path> SeedsIn(const char* folder);

std::string ReadSeed(const std::filesystem::path& seed);

}  // namespace kx470::fuzz
