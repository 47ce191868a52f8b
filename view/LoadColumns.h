// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A log file's columns for the viewer, or the reader's message for the user; the records a
// --range stands for.

#include <cstddef>
#include <optional>
#include <string>
#include <variant>

#include "logfile/LogColumns.h"
#include "view/ViewOptions.h"

namespace kx470::view {

std::variant<LogColumns, std::string> LoadColumns(const std::string& path);

// Records [first, last), counted from 0 as LogColumns holds them.
struct RecordSpan {
    std::size_t first = 0;
    std::size_t last = 0;
    bool operator==(const RecordSpan&) const = default;
};

// The records a range stands for in a file of count records (all of them without a range), or
// the message for the user when the range goes beyond the file (file names it there).
std::variant<RecordSpan, std::string> RecordsOf(const std::optional<RecordRange>& range, std::size_t count,
                                                const std::string& file);

// The columns of records [span.first, span.last) alone: what a file holding just those
// records reads as.
LogColumns SliceColumns(const LogColumns& columns, RecordSpan span);

}  // namespace kx470::view
