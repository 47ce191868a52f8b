// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File > Open Folder...: a folder's log files in a sortable table, a row a file, as kx470-cli
// summary gives them (summary/SummarizeSet.h, read on a thread of its own while the window
// goes on). Enter or a double click opens a file; Compare opens the selected files in one view,
// the first the reference; Follow Folder opens each log file that lands in the folder while the
// dialog is open or minimised (a depot's screen beside kx470-cli watch), and summarises the
// folder again.

#include <QByteArray>
#include <QDialog>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "summary/FileSummary.h"

class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace kx470::viewer {

class FolderFollower;
class FolderSummaryModel;

class FolderSummaryDialog : public QDialog {
    Q_OBJECT
public:
    explicit FolderSummaryDialog(QWidget* parent = nullptr);
    ~FolderSummaryDialog() override;

    // Summarises a folder (named by its bytes) with a profile's time base and limits (verdict:
    // the verdict's columns are shown), replacing a summary under way; following stops.
    void ShowFolder(const std::string& folder, const summary::SummaryProfile& profile, bool verdict);
    const std::string& Folder() const { return m_folder; }
    bool Summarising() const { return m_running != nullptr; }

    FolderSummaryModel* Model() const { return m_model; }
    QTableView* Table() const { return m_table; }
    // The selected files' paths in the table's order, the current row's first.
    QList<QByteArray> SelectedFiles() const;
    // Follow Folder on or off; false with a message in the dialog when the folder cannot be watched.
    bool SetFollowing(bool on);
    bool Following() const;

signals:
    // Enter or a double click on a row, and each file that landed while following: its path's bytes.
    void openFile(const QByteArray& path);
    // Compare: two files or more, the first the reference.
    void compareFiles(const QList<QByteArray>& paths);  // the names' bytes, as openFile's
    // The table shows the rows of a summary that ran to its end.
    void summarised();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    struct Run;
    void Summarise();
    void StopRun();
    void Show(std::vector<summary::FileSummary> rows);
    void UpdateButtons();

    std::string m_folder;
    summary::SummaryProfile m_profile;
    bool m_verdict = false;
    FolderSummaryModel* m_model = nullptr;
    QSortFilterProxyModel* m_sorted = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_heading = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_compare = nullptr;
    QPushButton* m_follow = nullptr;
    FolderFollower* m_follower = nullptr;
    std::unique_ptr<Run> m_running;
    std::uint64_t m_runs = 0;  // runs started
};

}  // namespace kx470::viewer
