// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/LoadColumns.h"

#include <iterator>
#include <string>
#include <type_traits>

#include "logfile/CsvReader.h"

namespace kx470::view {

// Reads a log file into columns and cuts out the records a range covers. Failures come back as
// text in the variant's string alternative, which callers test for first.
std::variant<LogColumns, std::string> LoadColumns(const std::string& path) {
    auto read = ReadCsvFile(path);
    if (auto* error = std::get_if<CsvReadError>(&read)) return error->message();
    return std::move(std::get<LogColumns>(read));
}

std::variant<RecordSpan, std::string> RecordsOf(const std::optional<RecordRange>& range, std::size_t count,
                                                const std::string& file) {
    if (!range) return RecordSpan{0, count};
    // Testing to alone is enough, because RecordRange keeps from no greater than to.
    if (range->to > count) {
        return "records " + std::to_string(range->from) + " to " + std::to_string(range->to) + " are not all in " +
               file + ", which holds " + std::to_string(count) + (count == 1 ? " record" : " records");
    }
    // Only from shifts: the last record counted from 1 equals the exclusive end counted from 0, so
    // 3:5 becomes [2, 5), three records.
    return RecordSpan{range->from - 1, range->to};
}

LogColumns SliceColumns(const LogColumns& columns, RecordSpan span) {
    // The span is not checked here; it must lie within the columns, as RecordsOf ensures.
    const auto slice = [&](const auto& column) {
        using Column = std::decay_t<decltype(column)>;
        return Column(std::next(column.begin(), static_cast<std::ptrdiff_t>(span.first)),
                      std::next(column.begin(), static_cast<std::ptrdiff_t>(span.last)));
    };
    LogColumns out;
    out.runtime = slice(columns.runtime);
    for (std::size_t c = 0; c < kChannelCount; ++c) out.channels[c] = slice(columns.channels[c]);
    return out;
}

}  // namespace kx470::view
