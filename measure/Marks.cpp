// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/Marks.h"

#include <utility>

#include "measure/JsonInput.h"
#include "measure/JsonWriter.h"

namespace kx470::measure {

// Puts a mark's two ends in order, checks whether a note can be kept, and writes marks as a JSON
// array.
Mark MarkBetween(std::size_t a, std::size_t b, std::string note) {
    return a <= b ? Mark{a, b, std::move(note)} : Mark{b, a, std::move(note)};
}

std::string NoteProblem(std::string_view note) {
    bool control = false;
    if (!IsUtf8(note)) return "is not UTF-8 text";
    const std::size_t characters = CountCharacters(note, control);
    // CountCharacters has set this flag by reference, so it is read only after the call.
    if (control) return "must be one line of text, without control characters";
    if (characters > kMaxNoteCharacters) return "is longer than " + std::to_string(kMaxNoteCharacters) + " characters";
    return {};
}

std::string MarksJson(const std::vector<Mark>& marks) {
    JsonArray array;
    for (const Mark& m : marks) {
        JsonObject object;
        // Indices start at 0, the written numbers at 1: a mark on index 11 alone gets first 12 and
        // last 12.
        object.Number("first", static_cast<long long>(m.first) + 1)
            .Number("last", static_cast<long long>(m.last) + 1)
            .String("note", m.note);
        array.Raw(object.Text());
    }
    return array.Text();
}

}  // namespace kx470::measure
