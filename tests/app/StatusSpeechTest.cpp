// SPDX-License-Identifier: GPL-3.0-or-later
// What the window tells a screen reader of its status line, as Qt hands it to the
// accessibility bus: run through tests/viewer/with-atspi.sh, where Qt's accessibility is on,
// never in the offscreen suite. (What Orca then says: tests/app/orca-status.sh.)

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

#include <chrono>
#include <string>
#include <vector>

#include "app/responsivepause.h"
#include "tests/app/WindowFixture.h"

namespace kx470::test {
namespace {

// An event Qt sent for the status line: its text then, and when (ms on one monotonic clock).
struct Told {
    bool spoken;  // told shown, which Orca speaks; else the text (description) changed
    std::string text;
    qint64 at;
};

std::vector<Told>* g_told = nullptr;
const QLabel* g_line = nullptr;
QElapsedTimer g_clock;

void RecordStatusEvents(QAccessibleEvent* event) {
    if (g_told == nullptr || event->object() != g_line) return;
    if (event->type() != QAccessible::ObjectShow && event->type() != QAccessible::DescriptionChanged) return;
    g_told->push_back(
        {event->type() == QAccessible::ObjectShow, g_line->accessibleDescription().toStdString(), g_clock.elapsed()});
}

bool IsProgress(const std::string& text) { return text.rfind("Reading records: ", 0) == 0; }

class StatusSpeech : public WindowFixture {
protected:
    void TearDown() override {
        QAccessible::installUpdateHandler(m_previousHandler);
        g_told = nullptr;
        WindowFixture::TearDown();
    }
    QAccessible::UpdateHandler m_previousHandler = nullptr;
};

// The first progress of each download is spoken, then none until 5 s have passed since the
// last one spoken, and every outcome at once. The clock is read as each event is sent: a
// progress text spoken came at least 5 s after the change of the text spoken before it, one
// not spoken less than 5 s after that one was spoken.
TEST_F(StatusSpeech, ProgressIsSpokenAtMostEveryFiveSecondsAndEachOutcomeAtOnce) {
    if (qEnvironmentVariable("KX470_ATSPI_INSIDE") != QLatin1String("1")) GTEST_SKIP() << "run through with-atspi.sh";
    const QDeadlineTimer deadline(5000);
    while (!QAccessible::isActive() && !deadline.hasExpired()) QTest::qWait(20);
    ASSERT_TRUE(QAccessible::isActive()) << "no accessibility bus: run this through tests/viewer/with-atspi.sh";

    OpenWindow(5000);
    std::vector<Told> told;
    g_told = &told;
    g_line = StatusLine();
    g_clock.start();
    m_previousHandler = QAccessible::installUpdateHandler(RecordStatusEvents);
    // The first download takes longer than 5 s: a real pause of 100 ms after each command.
    m_dlg->m_device.SetSleeper([](std::chrono::milliseconds) { ResponsivePause(std::chrono::milliseconds(100)); });
    DownloadToNewFile();
    const qint64 firstEnded = g_clock.elapsed();
    m_dlg->m_device.SetSleeper([](std::chrono::milliseconds) { ResponsivePause(std::chrono::milliseconds::zero()); });
    DownloadToNewFile();
    m_dlg->OnReset();
    QAccessible::installUpdateHandler(m_previousHandler);
    g_told = nullptr;

    ASSERT_FALSE(told.empty());
    ASSERT_GT(firstEnded, 6000) << "the first download must outlast 5 s for this test to mean anything";
    std::vector<std::string> outcomes;
    const Told* lastSpokenProgress = nullptr;  // of this download
    const Told* changeOfLastSpoken = nullptr;
    for (std::size_t i = 0; i < told.size(); ++i) {
        const Told& t = told[i];
        if (t.spoken) {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(t.text, told[i - 1].text) << "what is spoken is what the line shows";
            if (!IsProgress(t.text)) {
                outcomes.push_back(t.text);
                lastSpokenProgress = nullptr;
                continue;
            }
            if (lastSpokenProgress != nullptr) {
                EXPECT_GE(t.at - changeOfLastSpoken->at, 5000)
                    << t.text << " spoken too soon after " << lastSpokenProgress->text;
            }
            lastSpokenProgress = &t;
            changeOfLastSpoken = &told[i - 1];
            continue;
        }
        const bool spokenNext = i + 1 < told.size() && told[i + 1].spoken;
        if (!IsProgress(t.text) || spokenNext) continue;
        EXPECT_NE(lastSpokenProgress, nullptr) << "the first progress of a download is spoken: " << t.text;
        if (lastSpokenProgress != nullptr) {
            EXPECT_LT(t.at - lastSpokenProgress->at, 5000)
                << t.text << " not spoken, 5 s after " << lastSpokenProgress->text;
        }
    }
    EXPECT_EQ(outcomes, (std::vector<std::string>{"5000 Records Written", "5000 Records Written",
                                                  "Data storage has been reset"}));
}

}  // namespace
}  // namespace kx470::test
