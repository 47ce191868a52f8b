// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The viewer window: a log file's channels as a plot that zooms and pans, the channel list
// grouped as the logger groups them, and a table of the shown channels with the values at the
// cursor and the minimum, maximum and mean over the visible range.
// Settings (window geometry, the shown channels) live under "kx470"/"kx470-view".

#include <QMainWindow>
#include <QString>
#include <memory>
#include <string>

#include "plot/Decimate.h"
#include "logfile/LogColumns.h"
#include "render/PlotLayout.h"

class QAction;
class QLabel;
class QSplitter;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace kx470::viewer {

class PlotWidget;

class ViewerWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ViewerWindow(QWidget* parent = nullptr);
    ~ViewerWindow() override;

    // Reads a log file and shows it. A file that cannot be read is reported in a message box
    // and the window keeps what it showed. Returns whether the file is shown.
    bool OpenFile(const QString& path);
    // Shows columns that did not come from a file (name for the title; empty for none).
    void ShowColumns(LogColumns columns, const QString& name);

    const QString& FilePath() const { return m_path; }
    const LogColumns* Columns() const { return m_columns.get(); }

    render::ChannelSet Shown() const { return m_shown; }
    void SetShown(const render::ChannelSet& shown);

    // Writes the current view as PNG or SVG (by the name's suffix), replacing the file
    // atomically. Returns an empty string when written, else the reason for the user.
    std::string ExportPicture(const QString& path);
    void CopyPicture();

    PlotWidget* Plot() const { return m_plot; }

public slots:
    void OnOpen();
    void OnExport();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateActions();
    void CreateChannelList();
    void Install(std::unique_ptr<LogColumns> columns, const QString& path);
    void SyncChannelList();
    void OnChannelItemChanged(QTreeWidgetItem* item);
    void UpdateTitle();
    void UpdateTable();
    void UpdateCursor();
    void SaveSettings() const;
    void RestoreSettings();

    std::unique_ptr<LogColumns> m_columns;
    std::unique_ptr<plot::DecimationCache> m_cache;
    QString m_path;
    render::ChannelSet m_shown;
    bool m_shownChosen = false;  // the user picked channels, now or in an earlier run

    PlotWidget* m_plot = nullptr;
    QTreeWidget* m_channels = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_cursorLabel = nullptr;
    QLabel* m_rangeLabel = nullptr;
    QSplitter* m_splitter = nullptr;
    bool m_syncing = false;
};

}  // namespace kx470::viewer
