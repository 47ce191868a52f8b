// SPDX-License-Identifier: GPL-3.0-or-later
#include "summary/SummaryOutput.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "measure/Integrals.h"
#include "measure/JsonWriter.h"
#include "measure/Verdict.h"

namespace kx470::summary {
namespace {

using measure::kDcInputCount;

std::string DcName(std::size_t dc) { return "dc" + std::to_string(dc + 1); }

std::string Number(std::size_t value) { return std::to_string(value); }

// Characters, not bytes: the degree sign and names in UTF-8 take one column.
std::size_t Width(std::string_view text) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are left out: the degree sign, 0xC2
    // 0xB0, counts once.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A column of the table: its header and each row's text.
struct Cell {
    // values[r] belongs to the table's row r; the header is kept apart and takes part in the
    // width.
    std::string header;
    bool right = false;  // numbers line up on the right
    std::vector<std::string> values;
};

std::string Or(const std::string& text, const char* none) { return text.empty() ? none : text; }

// row.repeats must hold a value. It is an index into the whole set, so rows must be the complete
// list in its original order; a filtered or sorted one would name the wrong file.
const std::string& RepeatedFile(const std::vector<FileSummary>& rows, const FileSummary& row) {
    return rows[*row.repeats].file;
}

}  // namespace

// The table is built column by column and written line by line, because a column's width is known
// only when the texts of all its rows are.
std::string SummaryTable(const std::vector<FileSummary>& rows, const SummaryForm& form) {
    std::vector<Cell> cells;
    const auto column = [&](std::string header, bool right, auto value) {
        Cell cell{std::move(header), right, {}};
        // For a file that was not read, a right-aligned column gets a dash without value being
        // called, so those functions may take a read row for granted. Left-aligned columns are
        // called for every row and must deal with an unread one themselves.
        for (const FileSummary& row : rows) cell.values.push_back(row.Read() || !right ? value(row) : "-");
        cells.push_back(std::move(cell));
    };
    column("file", false, [](const FileSummary& row) { return row.file; });
    column("port", false, [](const FileSummary& row) { return Or(row.origin.port, "-"); });
    column("plugged in", false, [](const FileSummary& row) { return Or(row.origin.pluggedInLocal, "-"); });
    column("records", true, [](const FileSummary& row) { return Number(row.records); });
    column("run time", true, [](const FileSummary& row) {
        // Only firstRuntime is tested before both are dereferenced, so the two must be set
        // together.
        return row.firstRuntime ? std::to_string(*row.firstRuntime) + ".." + std::to_string(*row.lastRuntime)
                                : std::string("-");
    });
    column("duration", true,
           [](const FileSummary& row) { return measure::SpanClockText(row.durationCounts, row.timeBase); });
    column("battery min", true, [](const FileSummary& row) {
        return row.batteryMin ? measure::FormatValueWithUnit(kBatteryChannel, *row.batteryMin) : "-";
    });
    column("temperature max", true, [](const FileSummary& row) {
        return row.temperatureMax ? measure::FormatValueWithUnit(kTemperatureChannel, *row.temperatureMax) : "-";
    });
    for (std::size_t dc = 0; dc < kDcInputCount; ++dc) {
        column(DcName(dc) + " Wh", true,
               [dc](const FileSummary& row) { return measure::FormatIntegral(row.energyWh[dc]); });
    }
    if (form.verdict) {
        column("verdict", false, [](const FileSummary& row) {
            // This column is left-aligned, so it tests Read itself; pass may also be empty for a
            // file that was read.
            return !row.Read() || !row.pass ? std::string("-") : std::string(*row.pass ? "pass" : "FAIL");
        });
        // The count is shown only beside a verdict: a 0 without one would look like a check that
        // found nothing.
        column("excursions", true,
               [](const FileSummary& row) { return row.pass ? Number(row.excursions) : std::string("-"); });
    }
    // Last and not padded: a long message widens nothing.
    column("note", false, [&rows](const FileSummary& row) {
        // An unread file shows its error here, the one place in the table that says why its
        // numbers are dashes.
        if (!row.Read()) return row.error;
        return row.repeats ? "repeats " + RepeatedFile(rows, row) : std::string();
    });

    std::vector<std::size_t> widths;
    for (const Cell& cell : cells) {
        // Starting from the header keeps the columns aligned when every value is shorter, and
        // gives a width when there are no rows.
        std::size_t width = Width(cell.header);
        for (const std::string& value : cell.values) width = std::max(width, Width(value));
        widths.push_back(width);
    }
    std::string out;
    // textOf picks the header or one row's value from a cell, so that the header and the rows
    // share one layout.
    const auto line = [&](const auto& textOf) {
        std::string text;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const std::string& value = textOf(cells[c]);
            // widths[c] is the largest Width in this column, so the subtraction cannot go below
            // zero. Both sides must be measured by Width: byte counts could exceed it and wrap.
            const std::string padding(widths[c] - Width(value), ' ');
            if (c > 0) text += "  ";
            if (c + 1 == cells.size()) {
                text += value;
            } else {
                // In a column 7 wide, 42 gets five spaces before it when right-aligned and after
                // it otherwise.
                text += cells[c].right ? padding + value : value + padding;
            }
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out += text + "\n";
    };
    line([](const Cell& cell) -> const std::string& { return cell.header; });
    for (std::size_t r = 0; r < rows.size(); ++r)
        line([r](const Cell& cell) -> const std::string& { return cell.values[r]; });
    // The durations above are worked out with each row's own timeBase, so form.timeBase has to be
    // the same one for this line to hold true.
    out += "time base: " + form.timeBase.Statement() + "\n";
    return out;
}

namespace {

// What CSV and JSON give for a row, by key, with none where JSON has null: numbers as JSON
// writes them, texts unquoted. The energies are one field of JSON, an object by input, and a
// column each in CSV (dc1_wh ...).
struct Field {
    std::string key;
    std::optional<std::string> value;
    bool text = false;          // a JSON string, not a number
    // A field with inputs is a group: JsonOf nests them as an object and CsvColumns spreads them
    // over columns. A vector of the type still being defined is allowed since C++17.
    std::vector<Field> inputs;  // energy_wh
};

// Every row gets the same keys in the same order, with an empty value where something is unknown;
// only form.verdict changes their number. SummaryCsv relies on this to keep the values under their
// headers.
std::vector<Field> FieldsOf(const std::vector<FileSummary>& rows, const FileSummary& row, const SummaryForm& form) {
    const bool read = row.Read();
    // For values a row holds even when its file was not read: a count of 0 there would pass for a
    // measurement, so it becomes null. The argument is formatted before that test, so formatting
    // must also work on an unread row.
    const auto known = [read](std::string value) {
        return read ? std::optional<std::string>(std::move(value)) : std::nullopt;
    };
    const auto given = [](const std::string& text) {
        return text.empty() ? std::nullopt : std::optional<std::string>(text);
    };
    const auto runtime = [read](const std::optional<std::int32_t>& value) {
        return read && value ? std::optional<std::string>(std::to_string(*value)) : std::nullopt;
    };
    // Empty when the file was not read, and also when it was read but gave no such extreme.
    const auto measured = [read](std::size_t channel, const std::optional<std::int64_t>& steps) {
        return read && steps ? std::optional<std::string>(measure::JsonNumber(channel, *steps)) : std::nullopt;
    };
    std::vector<Field> fields;
    fields.push_back({"file", row.file, true, {}});
    fields.push_back({"port", given(row.origin.port), true, {}});
    fields.push_back({"plugged_in", given(row.origin.pluggedInLocal), true, {}});
    fields.push_back({"records", known(Number(row.records)), false, {}});
    fields.push_back({"first_runtime", runtime(row.firstRuntime), false, {}});
    fields.push_back({"last_runtime", runtime(row.lastRuntime), false, {}});
    fields.push_back({"duration_s", known(measure::SpanSecondsText(row.durationCounts, row.timeBase)), false, {}});
    fields.push_back({"time_breaks", known(Number(row.timeBreaks)), false, {}});
    // Given for unread files too, since it does not come from the file's records.
    fields.push_back({"time_base_s", row.timeBase.SecondsText(), false, {}});
    fields.push_back({"battery_min", measured(kBatteryChannel, row.batteryMin), false, {}});
    fields.push_back({"temperature_max", measured(kTemperatureChannel, row.temperatureMax), false, {}});
    // The text is never written, because both writers turn to inputs first; the value only says
    // whether JSON has an object or null. The inputs are filled in either way, so that an unread
    // file still has its CSV columns, left empty.
    Field energy{"energy_wh", read ? std::optional<std::string>("") : std::nullopt, false, {}};
    for (std::size_t dc = 0; dc < kDcInputCount; ++dc)
        energy.inputs.push_back({DcName(dc), known(measure::IntegralJsonNumber(row.energyWh[dc])), false, {}});
    fields.push_back(std::move(energy));
    if (form.verdict) {
        // A file that was read may still have no verdict, and then its excursions are null as
        // well, not 0.
        const bool checked = read && row.pass;
        fields.push_back({"verdict",
                          checked ? std::optional<std::string>(measure::VerdictWord(*row.pass)) : std::nullopt,
                          true,
                          {}});
        fields.push_back(
            {"excursions", checked ? std::optional<std::string>(Number(row.excursions)) : std::nullopt, false, {}});
    }
    fields.push_back({"repeats",
                      read && row.repeats ? std::optional<std::string>(RepeatedFile(rows, row)) : std::nullopt,
                      true,
                      {}});
    fields.push_back({"error", given(row.error), true, {}});
    return fields;
}

std::string CsvField(const std::string& text) {
    // Only a comma, a quote or a line break makes quoting necessary; other texts go out unchanged.
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        // A quote inside is doubled: the three characters a"b are written as "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// A row's fields as CSV's columns: the energies one a column.
std::vector<std::pair<std::string, std::string>> CsvColumns(const std::vector<Field>& fields) {
    std::vector<std::pair<std::string, std::string>> columns;
    for (const Field& field : fields) {
        if (field.inputs.empty()) {
            columns.emplace_back(field.key, field.value.value_or(""));
        } else {
            // The input's key dc1 becomes the column dc1_wh, while in JSON it stays dc1 inside
            // energy_wh.
            for (const Field& input : field.inputs) columns.emplace_back(input.key + "_wh", input.value.value_or(""));
        }
    }
    return columns;
}

// Calls itself for a field with inputs, which have none of their own, so it goes one level deep.
std::string JsonOf(const std::vector<Field>& fields) {
    measure::JsonObject object;
    for (const Field& field : fields) {
        // Null is tested before inputs, so an unread file gets energy_wh as null and not as an
        // object full of nulls.
        if (!field.value)
            object.Null(field.key);
        else if (!field.inputs.empty())
            object.Raw(field.key, JsonOf(field.inputs));
        else if (field.text)
            object.String(field.key, *field.value);
        else
            object.Raw(field.key, *field.value);
    }
    return object.Text();
}

}  // namespace

std::string SummaryCsv(const std::vector<FileSummary>& rows, const SummaryForm& form) {
    std::string out;
    const auto line = [&out](const std::vector<std::pair<std::string, std::string>>& columns, bool header) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c > 0) out += ',';
            out += CsvField(header ? columns[c].first : columns[c].second);
        }
        out += '\n';
    };
    // The keys depend on form and not on the row, so an empty row serves for the header, and a set
    // without files still gets its header line.
    line(CsvColumns(FieldsOf(rows, FileSummary{}, form)), true);
    for (const FileSummary& row : rows) line(CsvColumns(FieldsOf(rows, row, form)), false);
    return out;
}

std::string SummaryJson(const std::vector<FileSummary>& rows, const SummaryForm& form) {
    if (rows.empty()) return "[]\n";
    std::string out = "[\n";
    for (std::size_t r = 0; r < rows.size(); ++r)
        out += "  " + JsonOf(FieldsOf(rows, rows[r], form)) + (r + 1 < rows.size() ? ",\n" : "\n");
    return out + "]\n";
}

}  // namespace kx470::summary
