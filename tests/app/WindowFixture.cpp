// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app/WindowFixture.h"

#include <QTest>

#include <chrono>
#include <string>

#include "app/responsivepause.h"
#include "tests/app/ModalScript.h"
#include "tests/support/Packets.h"

namespace kx470::test {

// Builds a main window around a simulated logger and drives it for the window tests. OpenWindow
// makes the logger, puts it on a new bus and gives the bus to the dialog, so it has to run before
// the helpers that read m_dlg or m_logger. The Save-As answer lives in a callback held by the
// dialog: AnswerSaveAs swaps that callback, and DownloadToNewFile swaps it twice around one
// download.
void WindowFixture::SetUp() { ASSERT_TRUE(m_dir.isValid()); }

void WindowFixture::TearDown() {
    CloseLeftovers();
    m_dlg.reset();
}

void WindowFixture::OpenWindow(int recordCount, Pause pause) {
    m_saveAsAsked = 0;
    m_logger = std::make_shared<VirtualLogger>(VirtualLogger::GenerateRecords(recordCount));
    m_bus = SimBus::Create();
    ASSERT_EQ(m_bus->AddLogger(m_logger), kLogger);
    m_dlg = std::make_unique<CKX470Dlg>(m_bus);
    if (pause == Pause::kInstant) {
        m_dlg->m_device.SetSleeper(
            [](std::chrono::milliseconds) { ResponsivePause(std::chrono::milliseconds::zero()); });
    }
    // Cancel is the answer from the start, so a download the test has not prepared writes no file.
    AnswerSaveAs(std::nullopt);
    m_dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
}

void WindowFixture::AnswerSaveAs(std::optional<QString> answer) {
    m_dlg->SetSaveAsQuestion([this, answer](QWidget* parent) {
        ++m_saveAsAsked;
        EXPECT_EQ(parent, m_dlg.get()) << "the Save-As dialog belongs over the window";
        return answer;
    });
}

QString WindowFixture::DownloadToNewFile() {
    const QString path = PathIn(QStringLiteral("download-%1.csv").arg(++m_fileNumber));
    AnswerSaveAs(path);
    m_dlg->OnDownload();
    // Back to cancel, or a later OnDownload in the same test would write to this path again.
    AnswerSaveAs(std::nullopt);
    return path;
}

QPushButton* WindowFixture::Button(const char* name) const {
    auto* button = m_dlg->findChild<QPushButton*>(QString::fromLatin1(name));
    EXPECT_NE(button, nullptr) << name;
    return button;
}

QLabel* WindowFixture::StatusLine() const {
    auto* label = m_dlg->findChild<QLabel*>(QStringLiteral("IDC_STATUS"));
    EXPECT_NE(label, nullptr);
    return label;
}

std::size_t WindowFixture::ResetPacketsReceived() const {
    std::size_t n = 0;
    for (const auto& packet : m_logger->CommandPackets()) n += packet == ResetPacket() ? 1 : 0;
    return n;
}

std::string ReadFileBytes(const QString& path) { return ReadFileBytes(path.toStdString()); }

::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    // When one text is the start of the other, the scan ends at the shorter length, where substr
    // still gives an empty string: "abc" against "abcd" stops at byte 3.
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                         << " were expected; first difference at byte " << at << ": \""
                                         << actual.substr(at, 40) << "\" instead of \"" << expected.substr(at, 40)
                                         << "\"";
}

}  // namespace kx470::test
