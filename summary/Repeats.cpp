// SPDX-License-Identifier: GPL-3.0-or-later
#include "summary/Repeats.h"

#include <algorithm>

namespace kx470::summary {
namespace {

// The files that were read and have records, grouped by their first record: only files in one
// group can begin alike.
std::vector<std::vector<std::size_t>> GroupsByFirstRecord(const std::vector<RecordPrint>& prints) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < prints.size(); ++i) {
        if (prints[i].read && prints[i].count > 0) order.push_back(i);
    }
    // Indices enter ascending and the sort is stable, so files with equal first digests stay in
    // the set's order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return prints[x].first < prints[y].first; });
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t k = 0; k < order.size(); ++k) {
        // The k == 0 test comes first: it keeps order[k - 1] in range and opens the group that
        // groups.back() needs.
        if (k == 0 || prints[order[k]].first != prints[order[k - 1]].first) groups.emplace_back();
        groups.back().push_back(order[k]);  // in the set's order within a group
    }
    return groups;
}

}  // namespace

std::optional<RecordDigest> RecordPrint::PrefixOf(std::size_t n) const {
    if (!read) return std::nullopt;
    // Answered before the search, because prefixes holds only counts below the file's own.
    if (n == count) return all;
    const auto at = std::lower_bound(prefixes.begin(), prefixes.end(), n,
                                     [](const auto& prefix, std::size_t value) { return prefix.first < value; });
    // lower_bound may land on a larger count: with prefixes at 10 and 40, asking for 20 finds 40,
    // so the digest for 20 is unknown.
    if (at == prefixes.end() || at->first != n) return std::nullopt;
    return at->second;
}

bool MayBegin(const RecordPrint& a, const RecordPrint& b) {
    return a.read && b.read && a.count > 0 && a.count < b.count && a.first == b.first;
}

std::vector<std::size_t> MissingPrefixes(const std::vector<RecordPrint>& prints, std::size_t index) {
    const RecordPrint& b = prints[index];
    std::vector<std::size_t> counts;
    for (std::size_t a = 0; a < prints.size(); ++a) {
        if (a != index && MayBegin(prints[a], b) && !b.PrefixOf(prints[a].count)) counts.push_back(prints[a].count);
    }
    std::sort(counts.begin(), counts.end());
    // unique drops only neighbouring duplicates, hence the sort before it. PrintOf walks this list
    // once with the record number, so a repeated or descending count would stall it there.
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    return counts;
}

std::vector<std::optional<std::size_t>> FindRepeats(const std::vector<RecordPrint>& prints) {
    std::vector<std::optional<std::size_t>> repeats(prints.size());
    for (const std::vector<std::size_t>& group : GroupsByFirstRecord(prints)) {
        for (const std::size_t b : group) {
            const RecordPrint& print = prints[b];
            std::optional<std::size_t> best;
            for (const std::size_t a : group) {
                const RecordPrint& other = prints[a];
                if (a == b || other.count > print.count) continue;
                // Of two files with the same records, the later one repeats the earlier.
                if (other.count == print.count && a > b) continue;
                // An unknown prefix is nullopt, which equals no digest, so a missing prefix leads
                // to no repeat instead of a wrong one. With equal counts this compares the digests
                // of all records.
                if (print.PrefixOf(other.count) != other.all) continue;
                // The strict comparison keeps the earlier file on a tie. Say files 0, 1 and 2 have
                // 100, 100 and 250 records and begin alike: 1 repeats 0, and 2 repeats 0 too,
                // since 1 has no more records than 0.
                if (!best || other.count > prints[*best].count) best = a;
            }
            repeats[b] = best;
        }
    }
    return repeats;
}

}  // namespace kx470::summary
