// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cerrno>
#include <optional>
#include <ostream>
#include <utility>

#include "cli/CliFailures.h"
#include "cli/Commands.h"
#include "measure/Profile.h"
#include "summary/SummarizeSet.h"
#include "summary/SummaryOutput.h"

namespace kx470::cli {

// Reads the optional profile, summarizes the input files, prints the rows in one format and
// derives the exit code from them. A profile that cannot be read or a stopped run returns before
// anything is printed. A failed write does not change the return value; it reaches the caller
// through outError.
int RunSummary(const CliOptions& options, CliContext& context, int& outError) {
    summary::SummaryProfile profile;
    if (!options.profile.empty()) {
        // Unlike download's, a profile without limits is of use here: its time base.
        measure::ProfileRead read = measure::ReadProfile(options.profile);
        if (!read.profile) {
            context.err << "kx470-cli: profile " << read.error.message() << "\n";
            return kExitUsage;
        }
        profile.timeBase = read.profile->timeBase.value_or(measure::TimeBase());
        if (!read.profile->limits.empty()) profile.limits = std::move(read.profile->limits);
    }

    const summary::SummaryRun run{options.jobs, [&context] { return PendingSignal(context) != 0; }};
    const summary::SetSummary set = summary::SummarizeSet(summary::MembersOf(options.inputs), profile, run);
    // The set only says that it stopped, so the signal is asked for again here to name it in the
    // report.
    if (set.stopped) return ReportStoppedBy(PendingSignal(context), context, "no summary was written");

    const summary::SummaryForm form{!options.profile.empty(), profile.timeBase};
    // The reason of a write that fails is known only now (see RunCli).
    errno = 0;
    if (options.json)
        context.out << summary::SummaryJson(set.rows, form);
    else if (options.csv)
        context.out << summary::SummaryCsv(set.rows, form);
    else
        context.out << summary::SummaryTable(set.rows, form);
    // An error recorded earlier is kept. If the stream failed without setting errno, outError
    // stays 0.
    if (!context.out && outError == 0) outError = errno;

    const auto unread =
        std::count_if(set.rows.begin(), set.rows.end(), [](const summary::FileSummary& row) { return !row.Read(); });
    // Tested before the limits, so unread files outrank failed ones: with one row unread and
    // another failing its limits, the result is kExitOutputUnavailable.
    if (unread > 0) {
        context.err << "kx470-cli: " << unread << " of " << set.rows.size()
                    << (set.rows.size() == 1 ? " file" : " files") << " could not be read (see its row)\n";
        return kExitOutputUnavailable;
    }
    // Every row was read if this is reached, and a single failed one decides the exit code.
    const bool failed = std::any_of(set.rows.begin(), set.rows.end(),
                                    [](const summary::FileSummary& row) { return row.pass == false; });
    return failed ? kExitLimitsFailed : kExitSuccess;
}

}  // namespace kx470::cli
