// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/FolderSummaryDialog.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>

#include "summary/SummarizeSet.h"
#include "viewer/FileNames.h"
#include "viewer/FolderSummaryModel.h"
#include "viewer/FolderWatch.h"

namespace kx470::viewer {

namespace {
// Lists a folder's log files in a sorted table, opens or compares the ones picked, and can follow
// the folder for new ones. ShowFolder stores the folder, profile and verdict flag; Summarise then
// reads the files on a worker thread and queues the rows back to the GUI thread, where Show fills
// the model. Each summary is a numbered Run, and starting another first stops and joins the one
// before, so there is at most one worker at a time. The table displays a sorting proxy, so a row
// has to be mapped to the source model before its file is looked up.
constexpr int kNoteWidth = 320;
}  // namespace

// What one worker shares with the dialog. The worker reads stop through a plain pointer to this,
// so a Run may be destroyed only after its thread is joined.
struct FolderSummaryDialog::Run {
    // Told apart by number: a later run may be made where an earlier one was.
    std::uint64_t number = 0;
    // Set on the GUI thread and polled on the worker, hence atomic.
    std::atomic<bool> stop{false};
    std::thread thread;
};

FolderSummaryDialog::FolderSummaryDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("folderSummary"));
    setSizeGripEnabled(true);
    m_heading = new QLabel;
    m_heading->setObjectName(QStringLiteral("folderHeading"));
    // File names may hold characters that QLabel would otherwise take for rich text.
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_model = new FolderSummaryModel(this);
    m_sorted = new QSortFilterProxyModel(this);
    m_sorted->setSourceModel(m_model);
    // Sorting compares the model's values under this role, not the displayed text.
    m_sorted->setSortRole(FolderSummaryModel::kSortRole);
    m_table = new QTableView;
    m_table->setObjectName(QStringLiteral("folderFiles"));
    m_table->setAccessibleName(tr("Files of the folder"));
    m_table->setAccessibleDescription(
        tr("A row a log file; Enter opens the file, Compare opens the selected files in one view"));
    m_table->setModel(m_sorted);
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(0, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the buttons instead of stepping from cell to cell.
    m_table->setTabKeyNavigation(false);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_heading->setBuddy(m_table);

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("folderStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setAccessibleName(tr("Summary status"));

    m_open = new QPushButton(tr("&Open"));
    m_open->setObjectName(QStringLiteral("openSelected"));
    m_open->setToolTip(tr("Open the current file (Enter, or a double click)"));
    m_compare = new QPushButton(tr("&Compare"));
    m_compare->setObjectName(QStringLiteral("compareSelected"));
    m_compare->setToolTip(tr("Open the selected files in one view, the current one the reference"));
    m_follow = new QPushButton(tr("&Follow Folder"));
    m_follow->setObjectName(QStringLiteral("followFolder"));
    m_follow->setCheckable(true);
    m_follow->setToolTip(tr("While this dialog is open, open each log file as it lands in the folder"));
    auto* close = new QPushButton(tr("Close"));
    close->setObjectName(QStringLiteral("closeFolder"));
    // Enter in the table opens the current file; no button takes it instead.
    for (QPushButton* b : {m_open, m_compare, m_follow, close}) b->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_open);
    buttons->addWidget(m_compare);
    buttons->addWidget(m_follow);
    buttons->addStretch(1);
    buttons->addWidget(close);
    // Being set on the dialog, the layout makes the widgets created above without a parent its
    // children, so the dialog deletes them.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_status);
    layout->addLayout(buttons);
    resize(900, 420);

    m_follower = new FolderFollower(this);
    // The path stays as raw bytes for openFile; DisplayName serves the message alone. While
    // following goes on, neither Summarise nor Show overwrites this status text.
    connect(m_follower, &FolderFollower::landed, this, [this](const QByteArray& path) {
        m_status->setText(tr("Opened %1 as it landed.").arg(QFileInfo(DisplayName(path.toStdString())).fileName()));
        emit openFile(path);
        Summarise();
    });
    connect(m_table, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        const int row = m_sorted->mapToSource(index).row();
        if (row >= 0) emit openFile(QByteArray::fromStdString(m_model->FileOf(row)));
    });
    connect(m_open, &QPushButton::clicked, this, [this] {
        const QModelIndex current = m_table->currentIndex();
        // Goes through the table's own signal, so the button, Enter and a double click share one
        // handler.
        if (current.isValid()) emit m_table->activated(current);
    });
    connect(m_compare, &QPushButton::clicked, this, [this] {
        const QList<QByteArray> files = SelectedFiles();
        if (files.size() >= 2) emit compareFiles(files);
    });
    connect(m_follow, &QPushButton::toggled, this, [this](bool on) {
        // A toggle that already matches the follower's state needs no action.
        if (on != Following()) SetFollowing(on);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The selection model exists once setModel has run, and another setModel would replace it and
    // lose these connections.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FolderSummaryDialog::UpdateButtons);
    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this, &FolderSummaryDialog::UpdateButtons);
    UpdateButtons();
}

// The worker posts to this dialog, so it must have ended before the dialog's members go.
FolderSummaryDialog::~FolderSummaryDialog() { StopRun(); }

// Blocks the GUI thread until the worker notices stop and ends. A result it has already queued is
// dropped later by the number check in Summarise.
void FolderSummaryDialog::StopRun() {
    if (!m_running) return;
    m_running->stop = true;
    m_running->thread.join();
    m_running.reset();
}

void FolderSummaryDialog::ShowFolder(const std::string& folder, const summary::SummaryProfile& profile, bool verdict) {
    // Must come before m_folder changes, as the follower is still on the previous folder.
    SetFollowing(false);
    m_folder = folder;
    m_profile = profile;
    m_verdict = verdict;
    const QString name = DisplayName(folder);
    setWindowTitle(
        tr("%1 - Open Folder").arg(QFileInfo(name).fileName().isEmpty() ? name : QFileInfo(name).fileName()));
    m_heading->setText(tr("Log files in %1:").arg(name));
    // Clears the previous folder's rows at once, so that they are not shown under the new heading
    // while the files are read.
    m_model->SetRows({}, verdict);
    Summarise();
}

void FolderSummaryDialog::Summarise() {
    StopRun();
    if (!Following()) m_status->setText(tr("Reading the folder's files..."));
    m_running = std::make_unique<Run>();
    m_running->number = ++m_runs;
    Run* run = m_running.get();
    // Folder and profile are copied in here on the GUI thread, so the worker never reads the
    // dialog's own members while they may change.
    m_running->thread = std::thread([this, run, number = m_runs, folder = m_folder, profile = m_profile] {
        summary::SetSummary set =
            summary::SummarizeSet(summary::MembersOf({folder}), profile, {0, [run] { return run->stop.load(); }});
        // A stopped run posts nothing; whoever stopped it joins it and clears m_running.
        if (set.stopped) return;
        // The dialog joins this thread before it goes, so it is there when this is posted; the
        // rows are taken only while this run is the one under way.
        QMetaObject::invokeMethod(this, [this, number, rows = std::move(set.rows)]() mutable {
            if (!m_running || m_running->number != number) return;
            // Destroying a std::thread that is still joinable ends the program, so the join comes
            // before the reset. The wait is short, as posting was the worker's last step.
            m_running->thread.join();
            m_running.reset();
            Show(std::move(rows));
        });
    });
}

// Builds the status before the rows are moved into the model: three rows with one unread give "3
// log files; 1 could not be read (see Note)."
void FolderSummaryDialog::Show(std::vector<summary::FileSummary> rows) {
    const auto unread =
        std::count_if(rows.begin(), rows.end(), [](const summary::FileSummary& r) { return !r.Read(); });
    QString status;
    if (rows.size() == 1 && rows.front().file == m_folder && !rows.front().Read()) {
        // The folder itself could not be read: its row says why.
        status = QString::fromStdString(rows.front().error);
    } else if (rows.empty()) {
        status = tr("No log files in this folder.");
    } else {
        status = rows.size() == 1 ? tr("1 log file") : tr("%1 log files").arg(rows.size());
        if (unread > 0) status += tr("; %1 could not be read (see Note)").arg(unread);
        status += QLatin1Char('.');
    }
    m_model->SetRows(std::move(rows), m_verdict);
    m_table->resizeColumnsToContents();
    // A long message is cut there and whole in the cell's tool tip.
    const int note = m_model->ColumnOf(tr("Note"));
    // Caps the width just fitted to the contents: 500 becomes 320, while 150 stays.
    m_table->setColumnWidth(note, std::min(m_table->columnWidth(note), kNoteWidth));
    if (!Following()) m_status->setText(status);
    // Gives Enter and Open a row to act on, without moving a current row that is still valid.
    if (m_model->rowCount() > 0 && !m_table->currentIndex().isValid()) m_table->setCurrentIndex(m_sorted->index(0, 0));
    UpdateButtons();
    emit summarised();
}

// Returns the readable selected files in the order shown, with the current row moved to the front
// as the reference: rows 1, 3 and 4 with 3 current give 3, 1, 4. Without a current row the number
// is -1, which matches none, and the order stays.
QList<QByteArray> FolderSummaryDialog::SelectedFiles() const {
    std::vector<int> rows;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    const int current = m_table->currentIndex().row();
    if (std::find(rows.begin(), rows.end(), current) != rows.end()) {
        std::erase(rows, current);
        rows.insert(rows.begin(), current);
    }
    QList<QByteArray> files;
    for (const int row : rows) {
        const int source = m_sorted->mapToSource(m_sorted->index(row, 0)).row();
        if (m_model->Rows()[static_cast<std::size_t>(source)].Read())
            files << QByteArray::fromStdString(m_model->FileOf(source));
    }
    return files;
}

void FolderSummaryDialog::UpdateButtons() {
    const QModelIndex current = m_table->currentIndex();
    m_open->setEnabled(current.isValid());
    // Counts readable files, not selected rows: three rows of which two are unread leave Compare
    // disabled.
    m_compare->setEnabled(SelectedFiles().size() >= 2);
}

bool FolderSummaryDialog::Following() const { return m_follower->Following(); }

// Returns whether the state asked for was reached. If Follow reports an error, the status shows
// it, the button goes back up and the result is false; switching off returns true even when
// nothing was followed.
bool FolderSummaryDialog::SetFollowing(bool on) {
    bool following = false;
    if (on) {
        const std::string error = m_follower->Follow(m_folder);
        following = error.empty();
        m_status->setText(following ? tr("Following the folder: each log file that lands in it is opened.")
                                    : tr("The folder cannot be followed: %1").arg(QString::fromStdString(error)));
    } else if (Following()) {
        m_follower->Stop();
        m_status->setText(tr("No longer following the folder."));
    }
    // Keeps setChecked from emitting toggled, whose handler would call this method again.
    const QSignalBlocker block(m_follow);
    m_follow->setChecked(following);
    return following == on;
}

void FolderSummaryDialog::hideEvent(QHideEvent* event) {
    // Closed, not minimised: a depot's screen may keep the dialog minimised while it follows.
    if (!event->spontaneous()) SetFollowing(false);
    QDialog::hideEvent(event);
}

}  // namespace kx470::viewer
