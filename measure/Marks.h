// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Marks a user puts on a file's records: one record, or a range from A to B, each with a short
// note ("relay clicked", "generator started"). Kept in the file's settings beside it, never in
// the file.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kx470::measure {

struct Mark {
    std::size_t first = 0;  // its records, indices, first <= last; a mark on one record has first == last
    std::size_t last = 0;
    std::string note;
    bool operator==(const Mark&) const = default;
};

// A mark from two cursors in either order (the same record twice for one record).
Mark MarkBetween(std::size_t a, std::size_t b, std::string note);

// A note may be empty; at most this many characters of one line of UTF-8.
inline constexpr std::size_t kMaxNoteCharacters = 200;
// Why a note cannot be kept, for the dialog that takes it ("is longer than 200 characters");
// empty when it can.
std::string NoteProblem(std::string_view note);

// Marks as JSON, records numbered from 1 as the readout numbers them, for the settings file
// and --stats --json: [{"first": 12, "last": 12, "note": "relay clicked"}, ...].
std::string MarksJson(const std::vector<Mark>& marks);

}  // namespace kx470::measure
