// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A main window on a simulated bus with one virtual logger, shown offscreen, whose logger
// pauses do not really wait (they still let pending events through, as the real pause does).
// The Save-As question is answered by the test.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>

#include "app/kx470dlg.h"
#include "sim/SimBus.h"
#include "sim/VirtualLogger.h"
#include "tests/support/CsvExpectations.h"
#include "tests/support/Packets.h"

namespace kx470::test {

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    enum class Pause { kInstant, kWindowsOwn };
    // Puts the window on a bus whose logger holds recordCount generated records. By default
    // the pause after each logger command only lets pending events through, without waiting.
    void OpenWindow(int recordCount, Pause pause = Pause::kInstant);
    // Every later Save-As question gets this answer (nothing = the user cancels).
    void AnswerSaveAs(std::optional<QString> answer);
    // Runs one download whose Save-As question is answered with a fresh file in the temporary
    // folder; returns that file's path.
    QString DownloadToNewFile();

    QPushButton* Button(const char* name) const;
    QLabel* StatusLine() const;
    std::string Status() const { return m_dlg->m_strStatus.toStdString(); }
    std::string StatusShown() const { return StatusLine()->text().toStdString(); }
    QString PathIn(const QString& name) const { return m_dir.filePath(name); }
    // The command packets the logger received so far, and those equal to the reset packet.
    std::size_t ResetPacketsReceived() const;

    static constexpr SimDeviceId kLogger = 0;
    std::shared_ptr<SimBus> m_bus;
    std::shared_ptr<VirtualLogger> m_logger;
    std::unique_ptr<CKX470Dlg> m_dlg;
    int m_saveAsAsked = 0;
    QTemporaryDir m_dir;

private:
    int m_fileNumber = 0;
};

// The bytes of a file, empty when it cannot be read.
std::string ReadFileBytes(const QString& path);
// The CSV file the records must give, built independently of the writer (snprintf, C locale).

// Compares file contents and, when they differ, tells where instead of printing both files.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected);

}  // namespace kx470::test
