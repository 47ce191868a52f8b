// SPDX-License-Identifier: GPL-3.0-or-later
// FileLoader: files read on a thread of their own, the result and progress handed over on the
// GUI thread through its event loop, reads cancelled and waited for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "logfile/CsvWriter.h"
#include "sim/VirtualLogger.h"
#include "tests/support/RecordColumns.h"
#include "viewer/FileLoader.h"

namespace kx470::viewer {
namespace {

using Clock = std::chrono::steady_clock;

// Waits, for a generous while, until the loader has no thread left.
bool WaitUntilStopped(const FileLoader& loader) {
    return QTest::qWaitFor([&] { return !loader.Running(); }, 30000);
}

// A reader that holds still until its read is cancelled, bounded so that a loader that never
// cancels fails the test instead of hanging it; counts the cancels it saw.
struct CancelWaiter {
    std::atomic<int> started{0};
    std::atomic<int> sawCancel{0};

    FileLoader::Reader Reader() {
        return [this](const std::string& path, const CsvReadOptions& options) {
            ++started;
            const auto until = Clock::now() + std::chrono::seconds(30);
            while (!options.cancel->load() && Clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (options.cancel->load()) ++sawCancel;
            return ReadCsvFile(path, options);
        };
    }
};

class FileLoaderTest : public ::testing::Test {
protected:
    std::string Path(const char* name) const {
        return QFile::encodeName(m_dir.filePath(QString::fromLatin1(name))).toStdString();
    }
    QTemporaryDir m_dir;
};

// The file's identity (for its settings) belongs to the records read: where another file takes
// the name while they are read, as an atomic replace does, there is none, and the reason.
TEST_F(FileLoaderTest, GivesNoIdentityForAFileReplacedWhileItWasRead) {
    WriteCsvFile(Path("log.csv"), VirtualLogger::GenerateRecords(50));
    WriteCsvFile(Path("later.csv"), VirtualLogger::GenerateRecords(50, 7));  // the same size
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "as it was");
        FileLoader loader([&](const std::string& path, const CsvReadOptions& options) {
            CsvReadResult read = ReadCsvFile(path, options);
            if (replaced) std::rename(Path("later.csv").c_str(), path.c_str());
            return read;
        });
        std::optional<FileLoader::Loaded> loaded;
        loader.Start(
            Path("log.csv"), {}, [&](FileLoader::Loaded r) { loaded = std::move(r); }, FileLoader::Identify::Yes);
        ASSERT_TRUE(WaitUntilStopped(loader));
        ASSERT_TRUE(loaded.has_value());
        ASSERT_TRUE(std::holds_alternative<LogColumns>(loaded->read));
        EXPECT_EQ(loaded->identity.has_value(), !replaced);
        EXPECT_EQ(loaded->identityError, replaced ? "it changed while it was read" : "");
    }
}

// The reader runs on another thread with pipes refused (the window's test opens one), and the
// result, columns or an error, comes once, on the GUI thread, never inside Start.
TEST_F(FileLoaderTest, HandsTheResultOverOnTheGuiThread) {
    const std::vector<LogRecord> records = VirtualLogger::GenerateRecords(120);
    WriteCsvFile(Path("log.csv"), records);
    struct Case {
        const char* name;
        const char* error;  // the message's end; nullptr for the columns
    };
    const Case cases[] = {
        {"log.csv", nullptr},
        {"missing.csv", ": cannot open: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> readOnGuiThread{true};
        std::atomic<bool> refusedPipes{false};
        FileLoader loader([&](const std::string& path, const CsvReadOptions& options) {
            readOnGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            refusedPipes = options.refusePipes;
            return ReadCsvFile(path, options);
        });
        int calls = 0;
        bool onGuiThread = false;
        std::optional<CsvReadResult> result;
        loader.Start(Path(c.name), {}, [&](FileLoader::Loaded r) {
            ++calls;
            onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            result = std::move(r.read);
        });
        EXPECT_EQ(calls, 0) << "handed over inside Start";
        EXPECT_TRUE(loader.Busy());
        ASSERT_TRUE(WaitUntilStopped(loader));
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(onGuiThread);
        EXPECT_FALSE(readOnGuiThread);
        EXPECT_TRUE(refusedPipes);
        EXPECT_FALSE(loader.Busy());
        ASSERT_TRUE(result.has_value());
        if (c.error == nullptr) {
            ASSERT_TRUE(std::holds_alternative<LogColumns>(*result));
            EXPECT_EQ(test::ColumnsDifference(std::get<LogColumns>(*result), test::ColumnsOf(records)), "");
        } else {
            ASSERT_TRUE(std::holds_alternative<CsvReadError>(*result));
            EXPECT_EQ(std::get<CsvReadError>(*result).message(), Path(c.name) + c.error);
        }
    }
}

// A reader that reports progress far more often than a window could show it: what reaches
// the GUI thread is in order, starts with the first report, and comes no more often than
// every kProgressInterval (plus the first) over the time the reader took.
TEST_F(FileLoaderTest, PassesProgressOnAFewTimesASecond) {
    constexpr std::uint64_t kSize = 1000000;
    std::atomic<std::int64_t> tookMs{0};
    FileLoader loader([&](const std::string& path, const CsvReadOptions& options) {
        const auto start = Clock::now();
        for (std::uint64_t bytes = 1000; bytes <= kSize; bytes += 1000) {
            options.progress(bytes, kSize);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        return CsvReadResult(CsvReadError{path, 0, 0, "", "test", 0, false});
    });
    std::vector<std::uint64_t> shown;
    bool done = false;
    loader.Start(
        Path("any.csv"),
        [&](std::uint64_t bytesRead, std::uint64_t fileBytes) {
            EXPECT_EQ(fileBytes, kSize);
            shown.push_back(bytesRead);
        },
        [&](FileLoader::Loaded) { done = true; });
    ASSERT_TRUE(WaitUntilStopped(loader));
    EXPECT_TRUE(done);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 1000u);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_LE(static_cast<std::int64_t>(shown.size()), 1 + tookMs / FileLoader::kProgressInterval.count())
        << "over " << tookMs << " ms";
}

// Cancel, a new Start and the destructor each tell the read in progress to stop; a forgotten
// read's result never comes, and the destructor waits for every thread.
TEST_F(FileLoaderTest, ForgottenReadsStopAndTheDestructorWaitsForThem) {
    WriteCsvFile(Path("log.csv"), VirtualLogger::GenerateRecords(20));
    CancelWaiter waiter;
    std::vector<std::string> results;
    auto keep = [&](const char* which) {
        return [&results, which](FileLoader::Loaded r) {
            results.push_back(std::string(which) + (std::holds_alternative<LogColumns>(r.read) ? " read" : " failed"));
        };
    };
    {
        FileLoader loader(waiter.Reader());
        loader.Start(Path("log.csv"), {}, keep("cancelled"));
        EXPECT_TRUE(loader.Cancel());
        EXPECT_FALSE(loader.Cancel()) << "nothing left to cancel";
        loader.Start(Path("log.csv"), {}, keep("replaced"));
        loader.Start(Path("log.csv"), {}, keep("destroyed"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return waiter.started == 3; }, 30000));
        EXPECT_TRUE(loader.Running());
    }
    EXPECT_EQ(waiter.sawCancel, 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(results, std::vector<std::string>{});

    // With the real reader too: destroying the loader mid-read waits for its thread, however far
    // the read got (the sanitizer build sees a thread left running), and the result is dropped.
    WriteCsvFile(Path("big.csv"), VirtualLogger::GenerateRecords(20000));
    {
        FileLoader loader;
        loader.Start(Path("big.csv"), {}, keep("real"));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(results, std::vector<std::string>{});
}

}  // namespace
}  // namespace kx470::viewer
