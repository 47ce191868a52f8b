// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer window's File > Open Folder..., Open Recent, Reload and Reload Automatically.
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>

#include "plot/RecordX.h"
#include "summary/FileSummary.h"
#include "viewer/Channels.h"
#include "viewer/FileNames.h"
#include "viewer/FileStamp.h"
#include "viewer/FolderSummaryDialog.h"
#include "viewer/FolderWatch.h"
#include "viewer/Keys.h"
#include "viewer/PlotWidget.h"
#include "viewer/ViewerWindow.h"

namespace kx470::viewer {

namespace {

// Gives a new QSettings each time, with organisation and application named here, so every use in
// this file reaches the same store. QSettings cannot be copied; returning it like this builds it
// directly at the caller.
QSettings Settings() { return QSettings(QStringLiteral("kx470"), QStringLiteral("kx470-view")); }
const QString kReloadAutomatically = QStringLiteral("reloadAutomatically");

QString ShortName(const std::string& name) { return QFileInfo(DisplayName(name)).fileName(); }

}  // namespace

// The order matters towards the end: the watch and the connections come before the saved setting
// is applied, since applying it can call SetReloadAutomatically.
void ViewerWindow::CreateFolderAndRecentActions(QMenu* file) {
    using K = KeyCommand;
    connect(AddCommand(file, K::OpenFolder, tr("Open Fo&lder..."), "openFolder"), &QAction::triggered, this,
            &ViewerWindow::OnOpenFolder);
    m_recentMenu = file->addMenu(tr("Open Rece&nt"));
    m_recentMenu->setObjectName(QStringLiteral("openRecent"));
    // Filled again each time it opens, so files opened since the last time are in it.
    connect(m_recentMenu, &QMenu::aboutToShow, this, &ViewerWindow::FillRecentMenu);
    connect(AddCommand(file, K::Reload, tr("Reloa&d"), "reload"), &QAction::triggered, this, &ViewerWindow::Reload);
    m_reloadAutomatically = file->addAction(tr("Reload &Automatically"));
    m_reloadAutomatically->setObjectName(QStringLiteral("reloadAutomatically"));
    m_reloadAutomatically->setCheckable(true);
    m_reloadAutomatically->setToolTip(tr("Read the file again when it is replaced or grows"));
    m_fileWatch = new FileWatch(this);
    connect(m_reloadAutomatically, &QAction::toggled, this, &ViewerWindow::SetReloadAutomatically);
    connect(m_fileWatch, &FileWatch::changed, this, [this] {
        // A change of a file the window no longer shows is dropped.
        if (m_file != m_fileWatch->File()) return;
        // Marks this reload as one the user did not ask for. Reload reads the mark and OnFileShown
        // clears it, whether or not the load went well.
        m_reloadingQuietly = m_file;
        Reload();
    });
    connect(m_fileWatch, &FileWatch::removed, this, [this] {
        statusBar()->showMessage(
            tr("%1 is no longer there; the window keeps what it showed.").arg(ShortName(m_fileWatch->File())), 15000);
    });
    connect(this, &ViewerWindow::fileLoaded, this, &ViewerWindow::OnFileShown);
    file->addSeparator();
    FillRecentMenu();
    // If the saved value is true, this emits toggled and so runs SetReloadAutomatically; if false,
    // the action is unchecked already and nothing is emitted.
    m_reloadAutomatically->setChecked(Settings().value(kReloadAutomatically, false).toBool());
}

void ViewerWindow::FillRecentMenu() {
    m_recentMenu->clear();
    const std::vector<RecentFile> files = RecentFiles().List();
    if (files.empty()) {
        m_recentMenu->addAction(tr("&No Recent Files"))->setEnabled(false);
        return;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        // 1 to 9, then 0 for the tenth.
        const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("1&0");
        // A single ampersand in a file name would be taken as a mnemonic and vanish: "a&b.csv" is
        // written "a&&b.csv" to be shown as it is.
        const QString name = ShortName(files[i].name).replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction* action = m_recentMenu->addAction(number + QLatin1Char(' ') + name);
        action->setToolTip(DisplayName(files[i].name));
        action->setStatusTip(DisplayName(files[i].name));
        // The slot keeps a copy of the entry, since the list it comes from ends with this
        // function.
        connect(action, &QAction::triggered, this, [this, file = files[i]] { OpenRecent(file); });
    }
}

// Returns false for a file that is gone, after taking it off the list, and otherwise what OpenFile
// says.
bool ViewerWindow::OpenRecent(const RecentFile& file) {
    if (!StampOf(file.name).exists) {
        RecentFiles().Forget(file.name);
        // Not at once: this may run inside the entry's own click, which the refill deletes.
        QMetaObject::invokeMethod(this, &ViewerWindow::FillRecentMenu, Qt::QueuedConnection);
        statusBar()->showMessage(tr("%1 is no longer there: it is taken off Open Recent.").arg(DisplayName(file.name)),
                                 15000);
        return false;
    }
    // The kept view waits in m_restore under the file's name until OnFileShown takes it, so it has
    // to be set before OpenFile.
    if (file.view) m_restore.emplace(file.name, *file.view);
    return OpenFile(file.name);
}

// Keeps the present view in m_restore and reads the file again; OnFileShown puts the view back.
// With files laid over it, true says only that ReloadOverlaid was called, not how it went.
bool ViewerWindow::Reload() {
    if (!HaveFile()) return false;
    if (m_file.empty()) {
        statusBar()->showMessage(tr("These records come from no file: there is nothing to read again."), 8000);
        return false;
    }
    m_restore.emplace(m_file, CurrentViewState());
    // Passes a copy, so the name stays whole even if m_file is changed during the load.
    if (m_overlaid.empty()) return OpenFile(std::string(m_file));
    // The files laid over it are read again too, aligned as they were.
    ReloadOverlaid(!m_reloadingQuietly.empty());
    return true;
}

void ViewerWindow::SetReloadAutomatically(bool on) {
    // When called with a state the action does not have, this comes back here through toggled. The
    // inner call finds them equal, so it goes no deeper, and the outer one then repeats the same
    // steps with the same values.
    if (m_reloadAutomatically->isChecked() != on) m_reloadAutomatically->setChecked(on);  // toggles back here
    Settings().setValue(kReloadAutomatically, on);
    // Switched on with no file shown, there is nothing to watch yet; OnFileShown starts the watch
    // with the next file.
    if (on && !m_file.empty())
        m_fileWatch->Watch(m_file);
    else if (!on)
        m_fileWatch->Stop();
}

// Ends each load, good or failed: gives back the kept view, puts the file on the recent list and
// watches it if asked.
void ViewerWindow::OnFileShown(bool shown) {
    // Taken and emptied before the early return, so a view kept for a load that failed cannot turn
    // up at a later one.
    std::optional<std::pair<std::string, ViewState>> restore = std::exchange(m_restore, std::nullopt);
    m_reloadingQuietly.clear();
    if (!shown || m_file.empty()) return;
    // The name must match: a view kept for one file is not put on another.
    if (restore && restore->first == m_file) ApplyViewState(restore->second);
    // After the view is restored, so that the list gets the restored view and not the one the file
    // opened with.
    RecentFiles().Put({m_file, CurrentViewState()});
    if (m_reloadAutomatically->isChecked()) m_fileWatch->Watch(m_file);
}

// Must run while m_file and the plot still belong to the file being left, as its view is read from
// them. The watch stops even when there is no view to store.
void ViewerWindow::KeepRecentView() {
    m_fileWatch->Stop();
    if (m_columns && !m_file.empty()) RecentFiles().Update({m_file, CurrentViewState()});
}

// Without records only the axis, the x range and the shown channels are filled in; the rest keeps
// its defaults.
ViewState ViewerWindow::CurrentViewState() const {
    ViewState state;
    const render::PlotView& view = m_plot->View();
    state.axis = view.axis;
    state.x0 = view.x0;
    state.x1 = view.x1;
    state.shown = m_shown;
    if (!m_columns) return state;
    // The records are kept beside the x range so that ApplyViewState can find the same place on
    // another axis.
    std::tie(state.firstRecord, state.lastRecord) = RecordsInView(*m_columns, view);
    const render::PlotView whole = m_plot->WholeFile();
    // A view wider than the file counts as whole too: -10 to 1010 over a file of 0 to 1000. A file
    // that has grown is then shown whole again after a reload, not cut at its old end.
    state.wholeFile = view.x0 <= whole.x0 && view.x1 >= whole.x1;
    state.cursorA = m_plot->CursorA();
    state.cursorB = m_plot->CursorB();
    return state;
}

// Fits a kept view to the records there are now, which may be fewer than when it was kept.
void ViewerWindow::ApplyViewState(const ViewState& state) {
    if (!m_columns) return;
    // An empty set of channels is passed over, as it would leave the plot with nothing drawn.
    if (state.shown.any() && state.shown != m_shown) SetShown(state.shown);
    const std::size_t n = m_columns->size();
    // A cursor past the end is not put back: one at 600 is skipped when the file now has 500
    // records.
    if (state.cursorA && *state.cursorA < n) m_plot->SetCursorA(*state.cursorA);
    if (state.cursorB && *state.cursorB < n) m_plot->SetCursorB(state.cursorB);
    if (state.wholeFile || n == 0) {
        m_plot->SetView(m_plot->WholeFile());
        return;
    }
    render::PlotView view = m_plot->View();
    // On the same axis the x values still hold and are used as they are.
    if (view.axis == state.axis) {
        view.x0 = state.x0;
        view.x1 = state.x1;
    } else if (state.firstRecord < n) {
        // Kept on another axis: the same records on this one.
        const plot::RecordX x(*m_columns, view.axis);
        view.x0 = x.At(state.firstRecord);
        // If the last record is gone, the view runs to the end of the file. If the first is gone
        // as well, this branch is not entered and the present view stays.
        view.x1 = state.lastRecord < n ? x.At(state.lastRecord) : m_plot->WholeFile().x1;
    }
    m_plot->SetView(view);
}

void ViewerWindow::OnOpenFolder() {
    // Starts in the folder last summarised, else in that of the shown file, else where the file
    // dialog chooses.
    const QString start = m_folderDialog && !m_folderDialog->Folder().empty() ? DisplayName(m_folderDialog->Folder())
                          : m_path.isEmpty()                                  ? QString()
                                                                              : QFileInfo(m_path).absolutePath();
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Open Folder"), start);
    if (folder.isEmpty()) return;
    const std::optional<std::string> name = LocalFileName(folder);
    if (!name) {
        QMessageBox::warning(this, AppTitle(), UnrepresentableNameMessage(folder));
        return;
    }
    OpenFolder(*name);
}

// The dialog is made at the first use and kept, so its connections are made once and later calls
// only give it another folder.
void ViewerWindow::OpenFolder(const std::string& folder) {
    if (!m_folderDialog) {
        m_folderDialog = new FolderSummaryDialog(this);
        connect(m_folderDialog, &FolderSummaryDialog::openFile, this,
                [this](const QByteArray& path) { OpenFile(path.toStdString()); });
        connect(m_folderDialog, &FolderSummaryDialog::compareFiles, this, [this](const QList<QByteArray>& paths) {
            std::vector<std::string> names;
            // The paths travel as bytes and are not turned into QString on the way, so names that
            // QString could not hold reach OpenFiles unchanged.
            for (const QByteArray& path : paths) names.push_back(path.toStdString());
            OpenFiles(names);
        });
    }
    summary::SummaryProfile profile;
    if (m_profile) {
        // A profile without a time base gets the default one. With no profile at all, the
        // summary's own defaults stand.
        profile.timeBase = m_profile->timeBase.value_or(measure::TimeBase());
        // An empty set of limits is left unset, so that has_value below is true only when there is
        // something to check.
        if (!m_profile->limits.empty()) profile.limits = m_profile->limits;
    }
    m_folderDialog->ShowFolder(folder, profile, profile.limits.has_value());
    m_folderDialog->show();
    m_folderDialog->raise();
    m_folderDialog->activateWindow();
}

}  // namespace kx470::viewer
