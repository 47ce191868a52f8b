// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/FileStore.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "logfile/CsvReader.h"
#include "logfile/Descriptor.h"
#include "logfile/LogFolder.h"
#include "measure/Clock.h"
#include "measure/Sha256.h"
#include "store/RecordCopy.h"
#include "store/Schema.h"

namespace kx470::store {
namespace {

namespace fs = std::filesystem;
using measure::Instant;

// Rows per piece of COPY data: about 860 KB, and a stop is noticed between pieces.
constexpr std::size_t kRowsPerPiece = 4096;

std::string NameOf(const std::string& path) { return fs::path(path).filename().string(); }

Instant InstantOf(const struct timespec& time) {
    return Instant(std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec));
}

// To the microsecond, as the database keeps a time: ISO 8601 in UTC.
std::string DatabaseTime(Instant instant) {
    return measure::FormatIsoUtc(std::chrono::floor<std::chrono::microseconds>(instant));
}

// The newest modification time of the file's settings, beside it or in the data folder; none
// where it has none.
std::optional<Instant> SettingsModified(const measure::SettingsStore& settings, const std::string& path) {
    std::optional<Instant> newest;
    for (const std::string& candidate : {measure::SettingsStore::BesidePath(path), settings.DataFolderPath(path)}) {
        struct stat info {};
        if (candidate.empty() || ::stat(candidate.c_str(), &info) != 0) continue;
        const Instant modified = InstantOf(info.st_mtim);
        if (!newest || modified > *newest) newest = modified;
    }
    return newest;
}

Param TimeParam(const std::optional<Instant>& instant) {
    return instant ? Param(DatabaseTime(*instant)) : std::nullopt;
}

Param NumberParam(long long value) { return std::to_string(value); }

Param TextParam(const std::string& text) { return text.empty() ? std::nullopt : Param(text); }

// The downloads row's time base and clock from a file's settings: the anchor's record and run
// time, its instant and source, and the stretch it holds for (records from 1).
struct ClockFacts {
    Param timeBase, record, runtime, at, source, first, last;
};

ClockFacts ClockFactsOf(const LogColumns& columns, const measure::FileSettings& settings) {
    ClockFacts facts;
    if (settings.timeBase) facts.timeBase = settings.timeBase->SecondsText();
    if (!settings.clock || settings.clock->record >= columns.size()) return facts;
    const measure::ClockAnchor& anchor = *settings.clock;
    const measure::RecordClock clock(columns, anchor, settings.timeBase.value_or(measure::TimeBase()));
    if (clock.firstKnown() > clock.lastKnown()) return facts;
    facts.record = NumberParam(static_cast<long long>(anchor.record) + 1);
    facts.runtime = NumberParam(columns.runtime[anchor.record]);
    facts.at = DatabaseTime(anchor.instant);
    facts.source = anchor.source == measure::ClockSource::Hand ? "hand" : "mtime";
    facts.first = NumberParam(static_cast<long long>(clock.firstKnown()) + 1);
    facts.last = NumberParam(static_cast<long long>(clock.lastKnown()) + 1);
    return facts;
}

// A transaction rolled back unless committed; a COPY under way is ended first.
class Transaction {
public:
    explicit Transaction(Connection& connection) : m_connection(connection) { m_connection.Run("BEGIN"); }
    ~Transaction() {
        if (!m_open) return;
        m_connection.AbortCopy();
        try {
            m_connection.Run("ROLLBACK");
        } catch (const DatabaseError&) {  // a connection lost rolls back by itself
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit() {
        m_open = false;
        m_connection.Run("COMMIT");
    }

private:
    Connection& m_connection;
    bool m_open = true;
};

bool Asked(const std::function<bool()>& stop) { return stop && stop(); }

StoreOutcome Failed(const std::string& path, std::string reason) {
    StoreOutcome outcome;
    outcome.status = StoreStatus::FileFailed;
    outcome.path = path;
    outcome.reason = std::move(reason);
    return outcome;
}

// A file's bytes, read whole into memory that is not cleared first: clearing 17 MB (and
// taking its pages) cost as much again as reading them.
class FileBytes {
public:
    // The rest of the file from fd, whose size fstat gave; a file that grows meanwhile is read
    // to its end.
    bool Read(int fd, std::uint64_t size) {
        std::size_t room = static_cast<std::size_t>(size) + 1;
        m_data.reset(new char[room]);
        m_size = 0;
        for (;;) {
            if (m_size == room) {
                std::unique_ptr<char[]> larger(new char[room * 2]);
                std::copy(m_data.get(), m_data.get() + m_size, larger.get());
                m_data = std::move(larger);
                room *= 2;
            }
            const ssize_t n = ::read(fd, m_data.get() + m_size, room - m_size);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            if (n == 0) return true;
            m_size += static_cast<std::size_t>(n);
        }
    }
    std::string_view view() const { return {m_data.get(), m_size}; }

private:
    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
};

// Waits for a future in any case: what it works on must outlive it.
template <typename T>
struct JoinWhenDone {
    std::future<T>& future;
    ~JoinWhenDone() {
        if (future.valid()) future.wait();
    }
};

// COPY data made from a file's records as they are read, handed from the parsing thread to the
// one that sends it; at most two pieces wait, so that the whole file's data is never held.
class RecordPieces {
public:
    // False once the sender has given up: the piece is dropped, and so should the rest be.
    bool Push(std::string piece) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_gaveUp || m_ready.size() < 2; });
        if (m_gaveUp) return false;
        m_ready.push_back(std::move(piece));
        m_changed.notify_all();
        return true;
    }
    bool GivenUp() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_gaveUp;
    }
    // No more pieces come.
    void Finish() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = true;
        m_changed.notify_all();
    }
    // The next piece, or none once the last one was taken.
    std::optional<std::string> Pop() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_finished || !m_ready.empty(); });
        if (m_ready.empty()) return std::nullopt;
        std::string piece = std::move(m_ready.front());
        m_ready.pop_front();
        m_changed.notify_all();
        return piece;
    }
    // The sender gives up (or is done) when it leaves, so that the parse never waits for it.
    struct GiveUpOnExit {
        RecordPieces& pieces;
        ~GiveUpOnExit() {
            std::lock_guard<std::mutex> lock(pieces.m_mutex);
            pieces.m_gaveUp = true;
            pieces.m_changed.notify_all();
        }
    };

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::string> m_ready;
    bool m_finished = false;
    bool m_gaveUp = false;
};

// Where the first count lines end (after their line end), npos when there are fewer.
std::size_t AfterLines(std::string_view bytes, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t line = 0; line < count; ++line) {
        at = bytes.find('\n', at);
        if (at == std::string_view::npos) return at;
        ++at;
    }
    return at;
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the UTF-8 sequence at text[at], or 0 where none starts (RFC 3629: no overlong
// forms, no surrogates, nothing beyond U+10FFFF).
std::size_t Utf8Length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(at);
    if (c < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!IsContinuation(byte(at + i))) return 0;
    }
    return length;
}

}  // namespace

std::string DatabaseText(std::string_view name) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = Utf8Length(name, at);
        if (length == 0) {
            const auto c = static_cast<unsigned char>(name[at]);
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
            ++at;
        } else {
            out.append(name.substr(at, length));
            at += length;
        }
    }
    return out;
}

FileStore::FileStore(const std::string& conninfo, std::function<bool()> abandon)
    : m_connection(conninfo, std::move(abandon)) {
    EnsureSchema(m_connection);
}

StoreOutcome FileStore::Store(const StoreRequest& request, const std::function<bool()>& stop) {
    try {
        return StoreFile(request, stop);
    } catch (const Abandoned&) {
        StoreOutcome outcome;
        outcome.status = StoreStatus::Stopped;
        outcome.path = request.path;
        return outcome;
    }
}

StoreOutcome FileStore::StoreFile(const StoreRequest& request, const std::function<bool()>& stop) {
    const std::string& path = request.path;
    StoreOutcome outcome;
    outcome.path = path;
    if (Asked(stop)) {
        outcome.status = StoreStatus::Stopped;
        return outcome;
    }

    // Never blocks in open(): a pipe without a writer would.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (request.followLink ? 0 : O_NOFOLLOW);
    const Descriptor fd(::open(path.c_str(), flags));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0)
        return Failed(path, path + ": cannot read: " + std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return Failed(path, path + ": is not a regular file");
    const auto size = static_cast<std::uint64_t>(info.st_size);
    const std::string name = DatabaseText(NameOf(path));
    const std::string modified = DatabaseTime(InstantOf(info.st_mtim));
    const std::optional<Instant> settingsModified = SettingsModified(m_settings, path);
    const Param settingsTime = TimeParam(settingsModified);

    // Name, size and modification time as a row has them: nothing to read, unless the file's
    // settings have changed since.
    Result known = m_connection.Query(
        "SELECT id, sha256, settings_modified IS NOT DISTINCT FROM $4::timestamptz, records FROM downloads "
        "WHERE file_name = $1 AND file_size = $2 AND file_modified = $3::timestamptz",
        {name, std::to_string(size), modified, settingsTime});
    std::optional<std::int64_t> knownId;
    std::string knownSha;
    if (known.rows() > 0) {
        outcome.downloadId = known.integer(0, 0);
        outcome.records = static_cast<std::size_t>(known.integer(0, 3));
        if (known.text(0, 2) == "t") {
            outcome.status = StoreStatus::Unchanged;
            return outcome;
        }
        knownId = outcome.downloadId;
        knownSha = std::string(known.text(0, 1));
    }

    FileBytes file;
    if (!file.Read(fd.get(), size)) return Failed(path, path + ": cannot read: " + std::strerror(errno));
    const std::string_view bytes = file.view();
    const FileFacts facts{name, size, modified, settingsTime};
    if (knownId) return UpdateSettings(request, facts, *knownId, knownSha, bytes, stop);
    return StoreNew(request, facts, bytes, stop);
}

StoreOutcome FileStore::StoreNew(const StoreRequest& request, const FileFacts& facts, std::string_view bytes,
                                 const std::function<bool()>& stop) {
    const std::string& path = request.path;
    StoreOutcome outcome;
    outcome.path = path;
    // The hash takes about half as long as the records take to go in: it is worked out beside
    // them, and the downloads row, which needs it, goes in last. A file stored already under
    // another name costs its records' COPY, which the unique hash then rolls back.
    std::future<std::string> hashing = std::async(std::launch::async, [bytes] { return measure::Sha256Hex(bytes); });
    const JoinWhenDone<std::string> joinHash{hashing};
    // The header and the first record alone first: a file that is no log file at all costs no
    // statement. (A file of fewer lines is read whole here.)
    const std::size_t cut = AfterLines(bytes, 2);
    CsvReadResult read = ParseCsv(cut == std::string_view::npos ? bytes : bytes.substr(0, cut), path);
    if (auto* error = std::get_if<CsvReadError>(&read)) return Failed(path, error->message());

    // The month's partition, in a statement of its own before the transaction (which then sees
    // it, whoever made it), and the download's time and id. The records go into the partition
    // directly (its name is the schema's, never a file's): routing each row through the parent
    // table costs more than half as much again.
    Result start = m_connection.Query(
        "SELECT kx470_records_partition(t), t, (extract(epoch FROM t) * 1000000)::bigint, "
        "nextval(pg_get_serial_sequence('downloads', 'id')) FROM (SELECT now() AS t) AS now");
    const std::string partition(start.text(0, 0));
    const std::string storedAtText(start.text(0, 1));
    const std::int64_t storedAt = start.integer(0, 2);
    const std::int64_t id = start.integer(0, 3);
    Transaction transaction(m_connection);

    m_connection.BeginCopy(RecordCopyStatement(partition));
    std::string piece;
    AppendCopyHeader(piece);
    m_connection.SendCopy(piece);
    piece.clear();
    // The file is parsed, and its records made into COPY data, on a thread of their own as they
    // are read, a piece at a time: the server, which takes most of the time, never waits for
    // the parse. Should the file turn out to be no log file, all of it rolls back.
    RecordPieces pieces;
    if (cut != std::string_view::npos) {
        std::future<CsvReadResult> parsing = std::async(std::launch::async, [&] {
            std::size_t made = 0;
            const auto make = [&](const LogColumns& columns, std::size_t upTo, std::size_t least) {
                while (upTo - made >= least && upTo > made && !pieces.GivenUp()) {
                    const std::size_t last = std::min(upTo, made + kRowsPerPiece);
                    std::string rows;
                    AppendRecordRows(rows, id, storedAt, columns, made, last);
                    made = last;
                    if (!pieces.Push(std::move(rows))) return;
                }
            };
            CsvReadResult whole = ParseCsv(
                bytes, path, kCsvMaxRecords, kCsvReadBlockSize,
                [&](const LogColumns& columns, std::size_t records) { make(columns, records, kRowsPerPiece); });
            if (const auto* columns = std::get_if<LogColumns>(&whole)) make(*columns, columns->size(), 1);
            pieces.Finish();
            return whole;
        });
        const JoinWhenDone<CsvReadResult> joinParse{parsing};
        {
            // Lets the parse end whatever happens here (a stop, the database's failure).
            const RecordPieces::GiveUpOnExit giveUp{pieces};
            while (std::optional<std::string> rows = pieces.Pop()) {
                if (Asked(stop)) {
                    outcome.status = StoreStatus::Stopped;
                    return outcome;  // the transaction rolls back
                }
                m_connection.SendCopy(*rows);
            }
        }
        read = parsing.get();
        if (auto* error = std::get_if<CsvReadError>(&read)) return Failed(path, error->message());  // rolls back
    } else {
        const LogColumns& columns = std::get<LogColumns>(read);
        AppendRecordRows(piece, id, storedAt, columns, 0, columns.size());
    }
    const LogColumns& columns = std::get<LogColumns>(read);
    const std::size_t count = columns.size();
    AppendCopyTrailer(piece);
    m_connection.SendCopy(piece);
    m_connection.EndCopy();

    const std::string sha256 = hashing.get();
    measure::FileSettings settings;
    if (measure::SettingsLoad loaded = m_settings.Load(path, {bytes.size(), sha256});
        loaded.status == measure::SettingsStatus::Loaded) {
        settings = loaded.settings;
    }
    const ClockFacts clock = ClockFactsOf(columns, settings);
    std::optional<Verdict> verdict = request.verdict;
    if (!verdict && m_verdictCheck) verdict = m_verdictCheck(columns, settings);
    DownloadOrigin origin = request.origin;
    if (origin.port.empty() && origin.pluggedInLocal.empty()) origin = OriginOfName(NameOf(path));

    // Another importer storing the same bytes makes this wait until it commits (then nothing
    // comes back, and all of this rolls back) or rolls back (then this goes in).
    Result row = m_connection.Query(
        "INSERT INTO downloads (id, sha256, file_name, file_size, file_modified, port, plugged_in_local, stored_at, "
        "records, first_runtime, last_runtime, time_base_s, clock_record, clock_runtime, clock_at, clock_source, "
        "clock_first, clock_last, settings_modified, verdict) VALUES ($1::bigint, $2, $3, $4::bigint, $5::timestamptz, "
        "$6, $7::timestamp, $20::timestamptz, $8::integer, $9::integer, $10::integer, $11::numeric, $12::integer, "
        "$13::integer, "
        "$14::timestamptz, $15, $16::integer, $17::integer, $18::timestamptz, $19) ON CONFLICT (sha256) DO NOTHING "
        "RETURNING id",
        {NumberParam(id),
         sha256,
         facts.name,
         std::to_string(facts.size),
         facts.modified,
         TextParam(origin.port),
         TextParam(origin.pluggedInLocal),
         NumberParam(static_cast<long long>(count)),
         count > 0 ? NumberParam(columns.runtime.front()) : std::nullopt,
         count > 0 ? NumberParam(columns.runtime.back()) : std::nullopt,
         clock.timeBase,
         clock.record,
         clock.runtime,
         clock.at,
         clock.source,
         clock.first,
         clock.last,
         facts.settingsTime,
         verdict ? Param(*verdict == Verdict::Pass ? "pass" : "fail") : std::nullopt,
         storedAtText});
    if (row.rows() == 0) {
        outcome.status = StoreStatus::AlreadyStored;
        outcome.records = count;
        Result stored = m_connection.Query("SELECT id FROM downloads WHERE sha256 = $1", {sha256});
        if (stored.rows() > 0) outcome.downloadId = stored.integer(0, 0);
        return outcome;  // the records roll back
    }
    // The last moment a stop can still keep the file out.
    if (Asked(stop)) {
        outcome.status = StoreStatus::Stopped;
        return outcome;
    }
    transaction.Commit();

    outcome.status = StoreStatus::Stored;
    outcome.records = count;
    outcome.downloadId = id;
    return outcome;
}

StoreOutcome FileStore::UpdateSettings(const StoreRequest& request, const FileFacts& facts, std::int64_t id,
                                       const std::string& storedSha, std::string_view bytes,
                                       const std::function<bool()>& stop) {
    const std::string& path = request.path;
    const std::string sha256 = measure::Sha256Hex(bytes);
    // Same name, size and time, other bytes: a file rewritten with its time put back, stored
    // anew under its own hash as any new file.
    if (sha256 != storedSha) return StoreNew(request, facts, bytes, stop);
    StoreOutcome outcome;
    outcome.path = path;
    outcome.downloadId = id;
    CsvReadResult read = ParseCsv(bytes, path);
    if (auto* error = std::get_if<CsvReadError>(&read)) return Failed(path, error->message());
    const LogColumns& columns = std::get<LogColumns>(read);
    outcome.records = columns.size();
    measure::FileSettings settings;
    if (measure::SettingsLoad loaded = m_settings.Load(path, {bytes.size(), sha256});
        loaded.status == measure::SettingsStatus::Loaded) {
        settings = loaded.settings;
    }
    const ClockFacts clock = ClockFactsOf(columns, settings);
    // Only what differs counts as a change; the settings' time is kept either way, so that they
    // are not read again until they change.
    Result changed = m_connection.Query(
        "UPDATE downloads SET time_base_s = $2::numeric, clock_record = $3::integer, clock_runtime = $4::integer, "
        "clock_at = $5::timestamptz, clock_source = $6, clock_first = $7::integer, clock_last = $8::integer "
        "WHERE id = $1 AND (time_base_s, clock_record, clock_runtime, clock_at, clock_source, clock_first, "
        "clock_last) IS DISTINCT FROM ($2::numeric, $3::integer, $4::integer, $5::timestamptz, $6, $7::integer, "
        "$8::integer) RETURNING id",
        {NumberParam(id), clock.timeBase, clock.record, clock.runtime, clock.at, clock.source, clock.first,
         clock.last});
    m_connection.Query("UPDATE downloads SET settings_modified = $2::timestamptz WHERE id = $1",
                       {NumberParam(id), facts.settingsTime});
    outcome.status = changed.rows() > 0 ? StoreStatus::ClockUpdated : StoreStatus::Unchanged;
    return outcome;
}

void FileStore::CatchUp(const std::string& folder, const std::function<void(const StoreOutcome&)>& report,
                        const std::function<bool()>& stop) {
    const LogFolderListing listing = ListLogFolder(folder);
    if (!listing.error.empty()) {
        report(Failed(folder, folder + ": cannot read the folder: " + listing.error));
        return;
    }
    for (const std::string& name : listing.names) {
        StoreRequest request;
        request.path = PathInFolder(folder, name);
        request.followLink = false;
        const StoreOutcome outcome = Store(request, stop);
        report(outcome);
        if (outcome.status == StoreStatus::Stopped) return;
    }
}

}  // namespace kx470::store
