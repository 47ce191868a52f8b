// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A log file's columns for the viewer, or the reader's message for the user.

#include <string>
#include <variant>

#include "logfile/LogColumns.h"

namespace kx470::view {

std::variant<LogColumns, std::string> LoadColumns(const std::string& path);

}  // namespace kx470::view
