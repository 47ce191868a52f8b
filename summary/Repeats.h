// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which file of a set repeats another: its records begin with all the records of the other (a
// logger downloaded again without a reset). Found from each file's fingerprints alone, never
// its records, so that what is kept grows with the number of files and not with their records:
// each file's record count, the digest of all its records, of its first record, and of its
// first n records for the n that are other files' counts (those that share its first record).
//
// A set is read in two passes. The first takes every file's count and digests, and, while a
// file's records are at hand, the digests of its first n records for the counts of the files
// read before it that begin alike. The second reads again only the files that still lack the
// digest for a count that came later (MissingPrefixes), usually none: files are read smallest
// first.

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "summary/RecordHash.h"

namespace kx470::summary {

struct RecordPrint {
    bool read = false;  // the file was read; the rest is empty otherwise
    std::size_t count = 0;
    RecordDigest all;    // of every record
    RecordDigest first;  // of the first record, where there is one
    // Of the first n records, for 0 < n < count, sorted by n.
    std::vector<std::pair<std::size_t, RecordDigest>> prefixes;

    // The digest of the first n records where it is known (n == count: all of them).
    std::optional<RecordDigest> PrefixOf(std::size_t n) const;
};

// Whether a's records could be the first of b's, by what is known before b's prefixes are:
// both read, a with records, fewer than b, and the same first record.
bool MayBegin(const RecordPrint& a, const RecordPrint& b);

// The counts of other files that file `index` may begin with and whose prefix digest it lacks,
// ascending, without repeats.
std::vector<std::size_t> MissingPrefixes(const std::vector<RecordPrint>& prints, std::size_t index);

// For each file, the file it repeats, if any: of the files whose records its own begin with,
// the one with the most records; of files with the same records, each repeats the first of them
// in the set's order. A file without records repeats none and is repeated by none.
std::vector<std::optional<std::size_t>> FindRepeats(const std::vector<RecordPrint>& prints);

}  // namespace kx470::summary
