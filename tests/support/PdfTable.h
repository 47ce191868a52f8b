// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A report's table read back from its PDF as a reader sees it (pdftotext -layout): each line
// cut into cells at runs of two or more spaces, kept by its first cell ("Channel" for the
// heading, a channel's name for its row) where it has as many cells as the heading.

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/RunCommand.h"

namespace kx470::test {

inline std::vector<std::string> LayoutCells(const std::string& line) {
    static const std::regex gap(" {2,}");
    std::vector<std::string> cells;
    for (std::sregex_token_iterator it(line.begin(), line.end(), gap, -1), end; it != end; ++it) {
        std::string cell = *it;
        cell.erase(0, cell.find_first_not_of(' '));
        if (!cell.empty()) cells.push_back(cell);
    }
    return cells;
}

// emptyAtEnd: rows may have as many cells fewer than the heading, the last ones empty (the
// charge and energy of a channel that has none).
inline std::map<std::string, std::vector<std::string>> PdfTableRows(const std::string& pdf,
                                                                    std::size_t emptyAtEnd = 0) {
    const CommandResult r = RunCommand("pdftotext -layout -enc UTF-8 '" + pdf + "' -");
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) lines.push_back(LayoutCells(line));
    std::size_t width = 0;
    for (const auto& cells : lines) {
        if (!cells.empty() && cells.front() == "Channel") width = cells.size();
    }
    std::map<std::string, std::vector<std::string>> rows;
    for (const auto& cells : lines) {
        if (width > 0 && cells.size() <= width && cells.size() + emptyAtEnd >= width) rows[cells.front()] = cells;
    }
    return rows;
}

}  // namespace kx470::test
