// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads log files on threads of their own, so that the window stays painted and answers while
// a file is read. Progress and the result come back on the thread that made the loader (the
// GUI thread), through its event loop; a result is never handed over inside Start.
// One read counts at a time: starting another or cancelling makes the loader forget the read
// in progress (its thread is told to stop and its result is dropped). Pipes are refused
// without waiting for a writer. The destructor stops every read and waits for its thread; a
// read stops at its next block (kCsvReadBlockSize), or once a file already read is parsed.
// Asked to, the thread also takes the file's size and SHA-256 once it is read (for the file's
// settings, measure/FileSettings.h): about as long as reading it again, never on the GUI thread.

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logfile/CsvReader.h"
#include "measure/FileSettings.h"

namespace kx470::viewer {

class FileLoader {
public:
    // How a file is read: ReadCsvFile, or in tests something that calls it at its own pace.
    using Reader = std::function<CsvReadResult(const std::string& path, const CsvReadOptions& options)>;
    // Bytes read so far and the file's size (0 when unknown).
    using Progress = std::function<void(std::uint64_t bytesRead, std::uint64_t fileBytes)>;
    struct Loaded {
        CsvReadResult read;
        // With Identify::Yes and a file read: its identity, or why it could not be taken.
        std::optional<measure::FileIdentity> identity;
        std::string identityError;
    };
    using Done = std::function<void(Loaded loaded)>;
    enum class Identify { No, Yes };

    // Progress is passed on at most this often.
    static constexpr std::chrono::milliseconds kProgressInterval{200};

    explicit FileLoader(Reader reader = ReadCsvFile);
    ~FileLoader();
    FileLoader(const FileLoader&) = delete;
    FileLoader& operator=(const FileLoader&) = delete;

    // Starts reading path (the file's name as bytes), forgetting a read in progress. progress
    // (may be empty) and done are called on this loader's thread, done exactly once unless the
    // read is forgotten first.
    void Start(std::string path, Progress progress, Done done, Identify identify = Identify::No);
    // Forgets the read in progress, if any. Returns whether there was one.
    bool Cancel();

    // Whether a read is in progress (started and neither done nor forgotten).
    bool Busy() const { return m_current != 0; }
    // Whether any thread is still running or not yet joined, forgotten reads included.
    bool Running() const { return !m_jobs.empty(); }

private:
    struct Job;
    void OnProgress(std::uint64_t id, std::uint64_t bytesRead, std::uint64_t fileBytes);
    void OnDone(std::uint64_t id, std::shared_ptr<Loaded> result);

    Reader m_reader;
    std::vector<std::unique_ptr<Job>> m_jobs;  // every thread not yet joined
    std::uint64_t m_current = 0;               // the id of the read that counts; 0 for none
    std::uint64_t m_lastId = 0;
    // Carries progress and results over to this thread; declared last, so that the events still
    // queued for it go before the jobs they name.
    QObject m_receiver;
};

}  // namespace kx470::viewer
