// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A set of log files summarised, a row for each (FileSummary), and which of them repeats which
// (Repeats.h): kx470-cli summary, and the viewer's Open Folder.
//
// The files are read side by side, one a thread, at most one thread a core; each is read and
// measured at the reader's speed and its columns are let go before the thread takes the next,
// so that memory holds the columns of one file a thread and a little for each file (its row and
// fingerprints), whatever the files' records. Files are taken smallest first, so that a file's
// prefixes are mostly taken while its records are at hand; the few that are not are read a
// second time for them alone (usually none).

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "summary/FileSummary.h"
#include "summary/SetMembers.h"

namespace kx470::summary {

struct SummaryRun {
    // Threads to read with: 0 for one a core; never more than the machine's cores or the files.
    unsigned threads = 0;
    // Asked before each file, from the reading threads: true stops the run, the file under way
    // on each thread read to its end.
    std::function<bool()> stop;
};

struct SetSummary {
    std::vector<FileSummary> rows;  // one for each member, in the members' order
    bool stopped = false;           // stop said so: the rows are not all there
};

SetSummary SummarizeSet(const std::vector<SetMember>& members, const SummaryProfile& profile,
                        const SummaryRun& run = {});

// The threads a run uses for so many files when asked for `asked` (0: one a core).
unsigned ThreadsFor(std::size_t files, unsigned asked);

}  // namespace kx470::summary
