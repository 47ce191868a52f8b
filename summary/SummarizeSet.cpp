// SPDX-License-Identifier: GPL-3.0-or-later
#include "summary/SummarizeSet.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <variant>

#include "logfile/CsvReader.h"
#include "summary/Repeats.h"

namespace kx470::summary {
namespace {

constexpr std::size_t kSummaryReadBlock = std::size_t{128} << 10;

// The record counts of the files read so far, by their first record's digest: what a file
// being read takes its prefixes for.
class CountsSeen {
public:
    void Add(const RecordPrint& print) {
        if (print.count == 0) return;
        const std::lock_guard lock(m_mutex);
        m_counts[print.first].insert(print.count);
    }
    // The counts below `count` of the files whose first record has this digest.
    std::vector<std::size_t> Below(const RecordDigest& first, std::size_t count) const {
        const std::lock_guard lock(m_mutex);
        const auto it = m_counts.find(first);
        if (it == m_counts.end()) return {};
        return {it->second.begin(), it->second.lower_bound(count)};
    }

private:
    mutable std::mutex m_mutex;
    std::map<RecordDigest, std::set<std::size_t>> m_counts;
};

// The print of a file's records, with the digests of its first n records for each of wanted
// (ascending, each below the count).
RecordPrint PrintOf(const LogColumns& columns, const std::vector<std::size_t>& wanted) {
    RecordPrint print;
    print.read = true;
    print.count = columns.size();
    RecordHash hash;
    auto next = wanted.begin();
    for (std::size_t i = 0; i < print.count; ++i) {
        hash.Add(columns, i);
        if (i == 0) print.first = hash.Digest();
        if (next != wanted.end() && *next == i + 1) {
            print.prefixes.emplace_back(*next, hash.Digest());
            ++next;
        }
    }
    print.all = hash.Digest();
    return print;
}

// The first record's digest, before the counts to take prefixes for are known.
RecordDigest FirstOf(const LogColumns& columns) {
    RecordHash hash;
    if (columns.size() > 0) hash.Add(columns, 0);
    return hash.Digest();
}

CsvReadResult Read(const SetMember& member) {
    CsvReadOptions options;
    options.refusePipes = true;  // never wait for a pipe's writer
    options.followLinks = member.followLink;
    // Smaller blocks than the reader's own keep a thread's memory to little more than its
    // file's columns, at the same speed (bench/README.md).
    options.blockSize = kSummaryReadBlock;
    return ReadCsvFile(member.path, options);
}

// Runs work(k) for k in [0, count) on up to `threads` threads, each taking the next k; stop is
// asked before each. Whether stop said so.
bool RunOnThreads(std::size_t count, unsigned threads, const std::function<bool()>& stop,
                  const std::function<void(std::size_t)>& work) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};
    const auto worker = [&] {
        for (;;) {
            if (stopped.load(std::memory_order_relaxed)) return;
            const std::size_t k = next.fetch_add(1, std::memory_order_relaxed);
            if (k >= count) return;
            if (stop && stop()) {
                stopped.store(true, std::memory_order_relaxed);
                return;
            }
            work(k);
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (std::thread& thread : pool) thread.join();
    return stopped.load();
}

// What went wrong where the reader could not go on (no memory for the columns), as its row
// says it.
std::string FailureText(const std::string& path) {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return path + ": cannot read: not enough memory";
    } catch (const std::exception& e) {
        return path + ": cannot read: " + e.what();
    }
}

}  // namespace

unsigned ThreadsFor(std::size_t files, unsigned asked) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    unsigned threads = asked == 0 ? cores : std::min(asked, cores);
    if (files < threads) threads = static_cast<unsigned>(std::max<std::size_t>(files, 1));
    return threads;
}

SetSummary SummarizeSet(const std::vector<SetMember>& members, const SummaryProfile& profile, const SummaryRun& run) {
    namespace fs = std::filesystem;
    SetSummary set;
    set.rows.resize(members.size());
    std::vector<RecordPrint> prints(members.size());

    // Smallest first: a file's size goes with its records, so most files that another begins
    // with are read before it.
    std::vector<std::pair<std::uintmax_t, std::size_t>> bySize;
    for (std::size_t i = 0; i < members.size(); ++i) {
        FileSummary& row = set.rows[i];
        row.file = members[i].path;
        row.origin = measure::OriginOfName(fs::path(members[i].path).filename().string());
        row.timeBase = profile.timeBase;
        if (!members[i].error.empty()) {
            row.origin = {};
            row.error = members[i].error;
            continue;
        }
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(fs::path(members[i].path), ec);
        bySize.emplace_back(ec ? 0 : size, i);
    }
    std::stable_sort(bySize.begin(), bySize.end(), [](const auto& x, const auto& y) { return x.first < y.first; });

    const unsigned threads = ThreadsFor(bySize.size(), run.threads);
    CountsSeen seen;
    const bool stopped = RunOnThreads(bySize.size(), threads, run.stop, [&](std::size_t k) {
        const std::size_t i = bySize[k].second;
        FileSummary& row = set.rows[i];
        try {
            CsvReadResult read = Read(members[i]);
            if (const auto* error = std::get_if<CsvReadError>(&read)) {
                row.error = error->message();
                return;
            }
            const LogColumns& columns = std::get<LogColumns>(read);
            Summarize(columns, profile, row);
            const RecordDigest first = FirstOf(columns);
            prints[i] = PrintOf(columns, seen.Below(first, columns.size()));
            seen.Add(prints[i]);
        } catch (...) {
            row.error = FailureText(members[i].path);
            prints[i] = {};
        }
    });
    if (stopped) {
        set.stopped = true;
        return set;
    }

    // The second pass: the prefixes of counts that came after a file was read.
    std::vector<std::pair<std::size_t, std::vector<std::size_t>>> again;
    for (std::size_t i = 0; i < prints.size(); ++i) {
        std::vector<std::size_t> missing = MissingPrefixes(prints, i);
        if (!missing.empty()) again.emplace_back(i, std::move(missing));
    }
    set.stopped = RunOnThreads(again.size(), ThreadsFor(again.size(), run.threads), run.stop, [&](std::size_t k) {
        const auto& [i, wanted] = again[k];
        try {
            const CsvReadResult read = Read(members[i]);
            const auto* columns = std::get_if<LogColumns>(&read);
            if (columns == nullptr) return;  // gone meanwhile: the prefixes stay unknown
            RecordPrint print = PrintOf(*columns, wanted);
            // A file that changed since its row was made keeps its first print: no prefixes.
            if (print.count != prints[i].count || print.all != prints[i].all) return;
            std::vector<std::pair<std::size_t, RecordDigest>> merged;
            std::merge(prints[i].prefixes.begin(), prints[i].prefixes.end(), print.prefixes.begin(),
                       print.prefixes.end(), std::back_inserter(merged));
            prints[i].prefixes = std::move(merged);
        } catch (...) {  // the prefixes stay unknown
        }
    });
    if (set.stopped) return set;

    const std::vector<std::optional<std::size_t>> repeats = FindRepeats(prints);
    for (std::size_t i = 0; i < repeats.size(); ++i) set.rows[i].repeats = repeats[i];
    return set;
}

}  // namespace kx470::summary
