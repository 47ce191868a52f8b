// SPDX-License-Identifier: GPL-3.0-or-later
// "Connect and Download": a whole download to a file, and every way it can end otherwise.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <functional>
#include <new>
#include <optional>

#include "tests/app/ModalScript.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/Faults.h"
#include "tests/support/FileSizeLimit.h"

namespace kx470::test {
namespace {

using DownloadTest = WindowFixture;

// The logger is read in blocks of 256 records, so 700 takes three: 256, 256 and 188. The counts
// sit on both sides of the block limit, where a record could be lost or read twice.
TEST_F(DownloadTest, WritesEveryRecordOfTheLoggerToTheChosenFile) {
    // No records, one, exactly one block, a block and one record more, several blocks.
    for (const int count : {0, 1, 256, 257, 700}) {
        SCOPED_TRACE(count);
        OpenWindow(count);
        // A script without steps rejects and records each dialog that opens, so a stray message
        // box fails the test and does not block it.
        ModalScript noDialogs;
        const QString path = DownloadToNewFile();
        EXPECT_TRUE(noDialogs.Unexpected().isEmpty());
        EXPECT_EQ(m_saveAsAsked, 1);
        // The counter adds up over the windows of this loop; set back to 0, it makes the check for
        // 1 hold in the next pass too.
        m_saveAsAsked = 0;
        EXPECT_TRUE(SameBytes(ReadFileBytes(path), ExpectedCsv(m_logger->Records(), count)));
        const std::string text = std::to_string(count) + " Records Written";
        EXPECT_EQ(Status(), text);
        EXPECT_EQ(StatusShown(), text);
        EXPECT_TRUE(m_dlg->m_bSaved);
    }
}

// The second download has 3 records against 300 in the first, so anything left of the longer file
// would show up in the byte comparison.
TEST_F(DownloadTest, ReplacesAnExistingFileAndConnectsAfreshEachTime) {
    OpenWindow(300);
    const QString path = PathIn(QStringLiteral("again.csv"));
    // Set once, the answer serves both downloads.
    AnswerSaveAs(path);
    m_dlg->OnDownload();
    m_logger->SetRecords(VirtualLogger::GenerateRecords(3, 99));
    m_dlg->OnDownload();
    EXPECT_TRUE(SameBytes(ReadFileBytes(path), ExpectedCsv(m_logger->Records(), 3)));
    EXPECT_EQ(Status(), "3 Records Written");
    EXPECT_EQ(m_bus->EventsOf(BusOp::kSelectConfiguration).size(), 2U) << "each press connects again";
}

// One fault and the status text it must lead to. The fault is injected twice a case: into a fresh
// window, and again after a download that was saved.
struct FailureCase {
    const char* name;
    Fault inject;
    const char* status;
};

TEST_F(DownloadTest, AFailedLoggerExchangeOffersNothingForSaving) {
    const FailureCase cases[] = {
        {"no logger on the bus", faults::Unplugged(), "Failed to connect to device"},
        {"logger refuses to open", faults::OpenRefused(), "Failed to connect to device"},
        // The first reply answers CMD_0100, the second would be the count.
        {"count never answered", faults::NoReply(2), "Failed to read record count"},
        {"count command not written", faults::WriteFails(2), "Failed to read record count"},
        {"second block fails", faults::DataLost(2), "Failed to read data from device"},
        {"first block comes short", faults::ShortData(1, 1000), "Failed to read data from device"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // 600 records make blocks of 256, 256 and 88, so the case that fails the second block has
        // one to fail.
        OpenWindow(600);
        ModalScript noDialogs;

        // Before anything was saved: the flag stays false.
        c.inject(*m_bus, *m_logger);
        m_dlg->OnDownload();
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(StatusShown(), c.status);
        EXPECT_EQ(m_saveAsAsked, 0) << "nothing half-read is offered for saving";
        EXPECT_FALSE(m_dlg->m_bSaved);

        // After a saved download: the flag goes false, so Reset Data cannot clear records
        // that were never saved.
        if (!m_bus->IsPlugged(kLogger)) m_bus->Replug(kLogger);
        // Faults are held by the bus and by the logger, and both must be cleared, or the good
        // download that raises the flag would fail as well.
        m_bus->ClearFaults(kLogger);
        m_logger->ClearFaults();
        DownloadToNewFile();
        ASSERT_TRUE(m_dlg->m_bSaved);
        // The good download asked for a file name too; from 0 again, the check below sees only
        // what the failing one asks.
        m_saveAsAsked = 0;
        c.inject(*m_bus, *m_logger);
        m_dlg->OnDownload();
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(m_saveAsAsked, 0);
        EXPECT_FALSE(m_dlg->m_bSaved);
        // Counted before and after the press, which shows that the refusal comes before anything
        // is sent to the logger, and not just in the status text.
        const std::size_t resetsBefore = ResetPacketsReceived();
        m_dlg->OnReset();
        EXPECT_EQ(Status(), "Data has not been downloade and saved");
        EXPECT_EQ(ResetPacketsReceived(), resetsBefore);
        EXPECT_TRUE(noDialogs.Unexpected().isEmpty());
    }
}

// Whether or not the download before was saved, the latest one was not: the flag that lets
// Reset clear the logger goes down.
TEST_F(DownloadTest, ACancelledSaveAsOrAFileThatCannotBeCreatedWritesNothingAndClearsTheFlag) {
    // No answer stands for a cancelled Save As, a path for a file that cannot be created. Both
    // must end in the same status text.
    const struct {
        const char* name;
        std::optional<QString> answer;
    } cases[] = {
        {"Save As cancelled", std::nullopt},
        {"folder missing", PathIn(QStringLiteral("no-such-folder/out.csv"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWindow(300);
        for (const bool savedBefore : {false, true}) {
            if (savedBefore) {
                DownloadToNewFile();
                ASSERT_TRUE(m_dlg->m_bSaved);
            }
            // DownloadToNewFile asks for a name as well, so the question is counted as a
            // difference and not as a total.
            const int askedBefore = m_saveAsAsked;
            const QStringList filesBefore = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
            AnswerSaveAs(c.answer);
            ModalScript noDialogs;
            m_dlg->OnDownload();
            EXPECT_EQ(m_saveAsAsked, askedBefore + 1);
            EXPECT_EQ(Status(), "File Creation Failed");
            EXPECT_EQ(StatusShown(), "File Creation Failed");
            EXPECT_FALSE(m_dlg->m_bSaved) << "the latest download was not saved";
            EXPECT_TRUE(noDialogs.Unexpected().isEmpty());
            if (c.answer) {
                EXPECT_FALSE(QFileInfo::exists(*c.answer));
            }
            // The listing may hold files saved by earlier passes, so it is compared with the one
            // taken just before the download and not with an empty folder.
            EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), filesBefore);
        }
    }
}

// The answer to Save As is also where the fault is set off: it runs once the logger has been read,
// so the reading succeeds and what follows fails.
struct ErrorBoxCase {
    const char* name;
    std::function<std::optional<QString>(QWidget*)> answer;
    const char* file;    // must appear in the message
    std::string reason;  // the system's wording, must appear in the message
};

TEST_F(DownloadTest, AFailedWriteOrLackOfMemoryIsReportedInAMessageBox) {
    // A disk that fills up: a limit on the size of the files this process writes.
    std::optional<FileSizeLimit> full;
    const ErrorBoxCase cases[] = {
        {"disk full",
         [&](QWidget*) {
             // The limit begins only here, just before the file is written, and a header longer
             // than 100 bytes already runs into it.
             full.emplace(100);  // less than the header
             return std::optional<QString>(PathIn(QStringLiteral("full.csv")));
         },
         "full.csv", std::strerror(EFBIG)},
        {"out of memory", [](QWidget*) -> std::optional<QString> { throw std::bad_alloc(); }, nullptr,
         std::strerror(ENOMEM)},
    };
    for (const ErrorBoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWindow(300);
        for (const bool savedBefore : {false, true}) {
            if (savedBefore) DownloadToNewFile();
            m_dlg->OnReset();  // some earlier text on the status line
            // A failure shown in a box must leave the status line alone, so its text is kept here
            // and compared after the download.
            const std::string before = Status();
            m_dlg->SetSaveAsQuestion(c.answer);

            std::string message;
            ModalScript script;
            script.Then([&message](QWidget* top) {
                auto* box = qobject_cast<QMessageBox*>(top);
                ASSERT_NE(box, nullptr) << "expected a message box";
                EXPECT_EQ(box->icon(), QMessageBox::Critical);
                message = box->text().toStdString();
                box->accept();
            });
            m_dlg->OnDownload();
            // Lifts the limit at once, as it holds for the whole process and would also fail the
            // good download of the next pass. The answer sets it again when it is next asked.
            full.reset();
            EXPECT_TRUE(script.AllStepsRan());
            // The out of memory case names no file, so only its reason is looked for.
            if (c.file) {
                EXPECT_NE(message.find(c.file), std::string::npos) << message;
            }
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
            EXPECT_EQ(Status(), before);
            EXPECT_EQ(StatusShown(), before);
            EXPECT_FALSE(m_dlg->m_bSaved) << "the latest download was not saved";
            EXPECT_TRUE(m_dlg->isVisible()) << "the window goes on";
            // The busy state must end on this path too, even when the Save As answer throws;
            // otherwise the window would go on refusing commands and its own closing.
            EXPECT_FALSE(m_dlg->IsBusy());
        }
    }
}

TEST_F(DownloadTest, TheStatusLineCountsTheRecordsReadAfterEveryBlock) {
    for (const int count : {700, 0}) {
        SCOPED_TRACE(count);
        OpenWindow(count);
        std::vector<std::string> shownInPauses;
        // The sleeper takes the place of the wait after a logger command, which makes it a view
        // into the middle of the download. Several pauses can show the same text, so only changes
        // are noted.
        m_dlg->m_device.SetSleeper([&](std::chrono::milliseconds) {
            if (shownInPauses.empty() || shownInPauses.back() != StatusShown()) shownInPauses.push_back(StatusShown());
        });
        std::string shownAtSaveAs;
        const QString path = PathIn(QStringLiteral("progress.csv"));
        m_dlg->SetSaveAsQuestion([&](QWidget*) {
            shownAtSaveAs = StatusShown();
            return std::optional<QString>(path);
        });
        m_dlg->OnDownload();
        if (count == 700) {
            // The empty text comes from the pauses before the first block is counted. The text for
            // 700 is missing here because it is set after the last pause; the Save As question is
            // the first to see it.
            EXPECT_EQ(shownInPauses,
                      (std::vector<std::string>{"", "Reading records: 256 of 700", "Reading records: 512 of 700"}));
            EXPECT_EQ(shownAtSaveAs, "Reading records: 700 of 700");
        } else {
            // An empty logger still gets commands, and so pauses, but has no block to count.
            EXPECT_EQ(shownInPauses, std::vector<std::string>{""}) << "no progress for an empty logger";
            EXPECT_EQ(shownAtSaveAs, "");
        }
        EXPECT_EQ(StatusShown(), std::to_string(count) + " Records Written");
    }
}

// The sleeper runs inside OnDownload, so each call made in it re-enters the window while a
// download is under way, and must return without effect.
TEST_F(DownloadTest, ClosingAndOtherCommandsWaitWhileTheLoggerIsRead) {
    OpenWindow(700);
    // Requests that arrive during the pauses of the download: the window manager's close, and
    // commands reached without user input (user input itself is held back by the pause).
    int pauses = 0;
    m_dlg->m_device.SetSleeper([&](std::chrono::milliseconds) {
        ++pauses;
        EXPECT_TRUE(m_dlg->IsBusy());
        EXPECT_FALSE(m_dlg->close());
        // QDialog can also be ended by reject(), accept() and done(), which do not go through
        // close(), so each is tried.
        m_dlg->reject();
        m_dlg->accept();
        m_dlg->done(QDialog::Accepted);
        m_dlg->OnReset();
        m_dlg->OnDownload();
        m_dlg->OnAbout();
    });
    ModalScript noDialogs;
    const QString path = DownloadToNewFile();
    EXPECT_GT(pauses, 0);
    EXPECT_TRUE(noDialogs.Unexpected().isEmpty()) << "no About box opened";
    EXPECT_TRUE(m_dlg->isVisible());
    EXPECT_EQ(m_saveAsAsked, 1) << "one download only";
    // A nested download that got through would connect a second time, even if it never came as far
    // as asking for a file name.
    EXPECT_EQ(m_bus->EventsOf(BusOp::kSelectConfiguration).size(), 1U);
    EXPECT_EQ(ResetPacketsReceived(), 0U);
    EXPECT_EQ(Status(), "700 Records Written");
    EXPECT_TRUE(SameBytes(ReadFileBytes(path), ExpectedCsv(m_logger->Records(), 700)));
    EXPECT_FALSE(m_dlg->IsBusy());
    // The refusal must last only as long as the download; the same call that failed in every pause
    // now succeeds.
    EXPECT_TRUE(m_dlg->close()) << "afterwards the window closes again";
}

TEST_F(DownloadTest, TheWindowsOwnPauseKeepsEventsFlowingAndRefusesToClose) {
    // The window's own pause (30 ms per command, really waited): a close request posted before
    // the press is handled during the download, and refused.
    OpenWindow(1, Pause::kWindowsOwn);
    AnswerSaveAs(PathIn(QStringLiteral("own.csv")));
    bool closeTried = false;
    // Starts as true, so the check for false holds only if close() really ran and was refused.
    bool closed = true;
    // A timer of 0 ms fires only when events are next handled. Nothing before OnDownload does
    // that, so the close request lands in one of its pauses.
    QTimer::singleShot(0, m_dlg.get(), [&] {
        closeTried = true;
        closed = m_dlg->close();
    });
    m_dlg->OnDownload();
    EXPECT_TRUE(closeTried) << "events are handled during the pause";
    EXPECT_FALSE(closed);
    EXPECT_TRUE(m_dlg->isVisible());
    EXPECT_EQ(Status(), "1 Records Written");
}

}  // namespace
}  // namespace kx470::test
