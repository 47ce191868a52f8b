// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/ViewerWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <variant>

#include "logfile/CsvReader.h"
#include "plot/RecordX.h"
#include "render/ChannelStyle.h"
#include "render/PictureFile.h"
#include "render/PlotPainter.h"
#include "viewer/Channels.h"
#include "viewer/ContextMenuKey.h"
#include "viewer/CursorReadout.h"
#include "viewer/FileNames.h"
#include "viewer/Keys.h"
#include "viewer/OverviewStrip.h"
#include "viewer/PlotWidget.h"
#include "viewer/ScreenFit.h"
#include "viewer/ValuesTable.h"

namespace kx470::viewer {

namespace {

// Builds the viewer's main window and carries a log file's columns from the loader to its panels.
// OpenFile starts a read, OnRead takes its result and Install swaps in the columns with their
// cache and statistics; ShowColumns goes straight to Install. ApplyFacts then merges the profile
// and the file's own settings into m_facts for the plot, the marks, the limit check and the table.
// Refreshes run downwards, from ShowRows through UpdateTable and UpdateCursor to UpdateComparison.
// The plot and the table get plain pointers to objects the window owns, so they must be handed the
// new ones whenever these are replaced.
const QString kAppTitle = QStringLiteral("KX470 Viewer");
// Item data under this role is the channel's number. A group of several channels has none, and the
// handlers below tell groups from channels by that.
constexpr int kChannelRole = Qt::UserRole + 1;
QSettings Settings() { return QSettings(QStringLiteral("kx470"), QStringLiteral("kx470-view")); }

// Only the first URL decides: empty for no URLs or when the first is not a local file, even if a
// later one is. dragEnterEvent and dropEvent both ask here, so what is accepted on entering is
// also taken on dropping.
QString LocalFileOf(const QMimeData* mime) {
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty()) return {};
    const QUrl url = mime->urls().front();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

}  // namespace

ViewerWindow::ViewerWindow(QWidget* parent, FileLoader::Reader reader)
    : QMainWindow(parent), m_loader(std::move(reader)) {
    setObjectName(QStringLiteral("KX470Viewer"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAcceptDrops(true);

    m_plot = new PlotWidget;
    m_plot->setObjectName(QStringLiteral("plot"));
    m_plot->setAccessibleName(tr("Plot"));
    auto* plotColumn = new QWidget;
    auto* plotLayout = new QVBoxLayout(plotColumn);
    plotLayout->setContentsMargins(0, 0, 0, 0);
    plotLayout->setSpacing(0);
    m_overview = new OverviewStrip(m_plot);
    m_overview->setObjectName(QStringLiteral("overview"));
    plotLayout->addWidget(m_overview);
    plotLayout->addWidget(m_plot, 1);

    m_channels = new QTreeWidget;
    m_channels->setObjectName(QStringLiteral("channels"));
    m_channels->setAccessibleName(tr("Channels"));
    m_channels->setAccessibleDescription(
        tr("Tick a channel to show it; the channel selected here is the one Find searches"));
    // Names are never cut short: the list scrolls instead.
    m_channels->setTextElideMode(Qt::ElideNone);
    m_channels->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_channels->header()->setStretchLastSection(false);
    CreateChannelList();

    auto* side = new QWidget;
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    m_cursorLabel = new CursorReadout;
    m_cursorLabel->setObjectName(QStringLiteral("cursor"));
    m_table = new ValuesTable;
    m_table->setObjectName(QStringLiteral("values"));
    m_table->setAccessibleName(tr("Values"));
    m_table->setAccessibleDescription(tr("Each shown channel's value at the cursors and its statistics"));
    sideLayout->addWidget(m_cursorLabel);
    sideLayout->addWidget(m_table, 1);
    // After each read that ends, AddNext goes on with the queue of files to lay over. When the
    // reference was not shown, the queue is emptied first, since there is nothing new to lay them
    // over.
    connect(this, &ViewerWindow::fileLoaded, this, [this](bool shown) {
        if (!shown) m_toAdd.clear();
        AddNext();
    });

    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->addWidget(m_channels);
    m_splitter->addWidget(plotColumn);
    m_splitter->addWidget(side);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setStretchFactor(2, 0);
    m_splitter->setSizes({140, 560, 360});
    m_splitter->setCollapsible(1, false);
    // Qt emits this for a dragged divider and not for setSizes, so sizes the window sets itself do
    // not count as the user's.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { m_dividersMoved = true; });
    m_splitter->installEventFilter(this);
    m_splitter->setObjectName(QStringLiteral("panels"));
    m_splitter->setAccessibleName(tr("Panels"));
    m_splitter->handle(1)->setAccessibleName(tr("Divider between the channel list and the plot"));
    m_splitter->handle(2)->setAccessibleName(tr("Divider between the plot and the values"));
    auto* central = new QWidget;
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    centralLayout->addWidget(m_splitter, 1);
    centralLayout->addWidget(CreateFindBar());
    setCentralWidget(central);

    m_rangeLabel = new QLabel;
    m_rangeLabel->setObjectName(QStringLiteral("range"));
    m_readingLabel = new QLabel;
    m_readingLabel->setObjectName(QStringLiteral("reading"));
    // The text holds a file's name; as plain text, a name with tags in it is shown as it is
    // instead of being formatted.
    m_readingLabel->setTextFormat(Qt::PlainText);
    m_readingLabel->setAccessibleName(tr("Reading"));
    m_cancelButton = new QPushButton(tr("Cancel"));
    m_cancelButton->setObjectName(QStringLiteral("cancelReading"));
    m_cancelButton->setToolTip(tr("Stop reading the file and keep what is shown"));
    m_cancelButton->setAccessibleName(tr("Cancel reading"));
    connect(m_cancelButton, &QPushButton::clicked, this, &ViewerWindow::CancelReading);
    statusBar()->addWidget(m_readingLabel);
    statusBar()->addWidget(m_cancelButton);
    statusBar()->addPermanentWidget(m_rangeLabel);
    ShowReading(QString());

    CreateExcursionsPanel();
    CreateMarksPanel();
    CreateActions();
    connect(m_plot, &PlotWidget::viewChanged, this, &ViewerWindow::UpdateTable);
    connect(m_plot, &PlotWidget::cursorChanged, this, &ViewerWindow::UpdateCursor);
    connect(m_table, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (const std::optional<std::size_t> c = m_table->ChannelOfRow(row)) SelectFindChannel(static_cast<int>(*c));
    });

    connect(m_plot, &PlotWidget::historyChanged, this, &ViewerWindow::UpdateHistoryActions);
    UpdateHistoryActions();

    resize(1100, 650);
    // This sets check marks on actions and shows or hides the docks, so the panels and actions
    // must exist by now.
    RestoreSettings();
    // The restored size is noted before fitting may shrink it, so that FitAgainWithItsFrame can
    // ask for it again once the real frame is known.
    m_askedSize = size();
    FitOnScreen(this);
    m_fittedSize = size();
    ArrangePanels();
    AddContextMenuKey(this);
    SyncChannelList();
    UpdateTitle();
    ShowRows();
    m_plot->setFocus();
}

// Members are destroyed before the QMainWindow base deletes its child widgets. Left to that, the
// plot and table in the splitter would outlive m_columns, m_cache and m_rangeStats, to which they
// were given pointers.
ViewerWindow::~ViewerWindow() {
    // The plot points at the columns; it goes first.
    delete m_splitter;
}

QString ViewerWindow::AppTitle() { return kAppTitle; }

void ViewerWindow::CreateChannelList() {
    m_channels->setHeaderHidden(true);
    m_channels->setRootIsDecorated(true);
    for (const ChannelGroup& group : ChannelGroups()) {
        auto* top = new QTreeWidgetItem(m_channels, {GroupTitle(group, m_facts.names)});
        // A group of one gets the channel number on its top-level item and no children, so it is
        // ticked, selected and coloured like any channel.
        if (group.channels.size() == 1) {
            // Temperature and battery: the group is the channel.
            const std::size_t c = group.channels.front();
            top->setData(0, kChannelRole, static_cast<int>(c));
            top->setData(0, Qt::AccessibleTextRole, group.title);
            top->setIcon(0, ChannelSwatch(c, render::ThemeForWindowColor(palette().color(QPalette::Window))));
            top->setFlags(top->flags() | Qt::ItemIsUserCheckable);
            top->setCheckState(0, Qt::Unchecked);
            continue;
        }
        // Ticking the group makes Qt tick its children, and each child then reports its own change
        // to OnChannelItemChanged. The group's own box is worked out from them: ticked, empty or
        // partly filled.
        top->setFlags(top->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        for (const std::size_t c : group.channels) {
            auto* item = new QTreeWidgetItem(top, {ChannelShortName(c)});
            item->setData(0, kChannelRole, static_cast<int>(c));
            // Read with its group: "DC 3 volts", not "Volts" ten times over.
            item->setData(0, Qt::AccessibleTextRole, group.title + QLatin1Char(' ') + ChannelShortName(c).toLower());
            item->setIcon(0, ChannelSwatch(c, render::ThemeForWindowColor(palette().color(QPalette::Window))));
            item->setToolTip(0, ChannelName(c));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        }
        top->setExpanded(true);
    }
    // Connected after the items are filled in, so building the list does not call the handler
    // while the constructor has yet to make the actions that SaveSettings reads.
    connect(m_channels, &QTreeWidget::itemChanged, this, &ViewerWindow::OnChannelItemChanged);
    connect(m_channels, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item) SelectFindChannel(item->data(0, kChannelRole));
    });
}

// Copies m_shown to the tick boxes. While m_syncing is set, OnChannelItemChanged ignores the
// changes these writes report, as they are not the user's; group items, which have no channel
// number, are passed over.
void ViewerWindow::SyncChannelList() {
    m_syncing = true;
    for (QTreeWidgetItemIterator it(m_channels); *it; ++it) {
        const QVariant c = (*it)->data(0, kChannelRole);
        if (c.isValid())
            (*it)->setCheckState(0, m_shown.test(static_cast<std::size_t>(c.toInt())) ? Qt::Checked : Qt::Unchecked);
    }
    m_syncing = false;
}

void ViewerWindow::OnChannelItemChanged(QTreeWidgetItem* item) {
    if (m_syncing) return;
    const QVariant c = item->data(0, kChannelRole);
    if (!c.isValid()) return;  // a group's box follows its channels
    const bool on = item->checkState(0) == Qt::Checked;
    const std::size_t channel = static_cast<std::size_t>(c.toInt());
    // Qt reports a new icon or text as an item change too, as when changeEvent recolours the
    // swatches or ApplyFacts renames a group. The tick then still agrees with m_shown, and nothing
    // is redrawn or saved.
    if (m_shown.test(channel) == on) return;
    m_shown.set(channel, on);
    // From here on Install keeps this choice for the next file instead of taking DefaultChannels,
    // and SaveSettings writes it for later runs.
    m_shownChosen = true;
    m_plot->SetShown(m_shown);
    ShowRows();
    SaveSettings();
}

void ViewerWindow::SetShown(const render::ChannelSet& shown) {
    m_shown = shown;
    m_shownChosen = true;
    SyncChannelList();
    m_plot->SetShown(m_shown);
    ShowRows();
    SaveSettings();
}

bool ViewerWindow::OpenFile(const QString& path) {
    const std::optional<std::string> name = LocalFileName(path);
    if (!name) {
        QMessageBox::warning(this, kAppTitle, UnrepresentableNameMessage(path));
        return false;
    }
    return OpenFile(*name);
}

// Makes the callback the loader reports to. It changes widgets, so it has to run on the GUI
// thread, and it holds this, so it must not be called after the window is gone.
FileLoader::Progress ViewerWindow::ReadingProgress(const QString& shortName) {
    // The share is whole percent, rounded down: 1500 of 4000 bytes gives 150000 / 4000 = 37%. It
    // is capped at 100 for a file that grows while it is read, and a size of 0 switches to the
    // plain byte count.
    return [this, shortName](std::uint64_t bytesRead, std::uint64_t fileBytes) {
        // A file's share, or the bytes so far when its size is not known.
        const QString done = fileBytes != 0 ? tr("%1%").arg(std::min<std::uint64_t>(bytesRead * 100 / fileBytes, 100))
                                            : QLocale().formattedDataSize(static_cast<qint64>(bytesRead));
        ShowReading(tr("Reading %1: %2").arg(shortName, done));
    };
}

// The queue of files to lay over and the flags of a reload are reset first, so a plain open
// inherits nothing from an earlier request. The result arrives later in OnRead; until then the old
// file stays shown.
bool ViewerWindow::OpenFile(const std::string& name) {
    m_toAdd.clear();
    m_addingQuietly = false;
    m_keepOnReload = false;
    m_reloadKept.clear();
    const QString path = DisplayName(name);
    const QString shortName = QFileInfo(path).fileName();
    ShowReading(tr("Reading %1...").arg(shortName));
    // The file's identity for its settings is taken on the read's thread: hashing a full
    // logger costs about as much as reading it.
    m_loader.Start(
        name, ReadingProgress(shortName),
        [this, path, name](FileLoader::Loaded loaded) { OnRead(std::move(loaded), path, name); },
        FileLoader::Identify::Yes);
    return true;
}

void ViewerWindow::OnRead(FileLoader::Loaded loaded, const QString& path, const std::string& file) {
    ShowReading(QString());
    if (const auto* error = std::get_if<CsvReadError>(&loaded.read)) {
        // The name is compared as well, so a failure is kept to the status bar only for the file
        // being read again automatically; another file's failure still gets a box.
        if (!m_reloadingQuietly.empty() && m_reloadingQuietly == file) {
            statusBar()->showMessage(tr("Not read again: %1").arg(QString::fromStdString(error->message())), 15000);
        } else {
            QMessageBox::warning(
                this, kAppTitle,
                tr("The file could not be opened.\n\n%1").arg(QString::fromStdString(error->message())));
        }
        // Sent after the message box has been closed, so what listens, such as the queue of files
        // to lay over, goes on only then.
        emit fileLoaded(false);
        return;
    }
    Install(std::make_unique<LogColumns>(std::move(std::get<LogColumns>(loaded.read))), path, file,
            std::move(loaded.identity), loaded.identityError);
    emit fileLoaded(true);
}

// Without a read in progress nothing is changed or emitted, so ShowColumns and closeEvent can call
// this unconditionally. With one, fileLoaded(false) also empties the queue of files to lay over.
bool ViewerWindow::CancelReading() {
    if (!m_loader.Cancel()) return false;
    ShowReading(QString());
    emit fileLoaded(false);
    return true;
}

void ViewerWindow::ShowReading(const QString& text) {
    m_readingLabel->setText(text);
    m_readingLabel->setVisible(!text.isEmpty());
    m_cancelButton->setVisible(!text.isEmpty());
}

void ViewerWindow::ShowColumns(LogColumns columns, const QString& name) {
    // A read still going on would otherwise finish later and put its file in place of these
    // columns.
    CancelReading();
    // The empty file name and missing identity mark the columns as coming from no file: Install
    // loads no settings for them, and SaveFileSettings says that they are not kept.
    Install(std::make_unique<LogColumns>(std::move(columns)), name, std::string(), std::nullopt, std::string());
}

void ViewerWindow::Install(std::unique_ptr<LogColumns> columns, const QString& path, std::string file,
                           std::optional<measure::FileIdentity> identity, const std::string& identityError) {
    // Comes first because it needs the old file's name and view, which the lines below replace.
    KeepRecentView();
    DropOverlaid();
    // The cache and the statistics are built on the object the pointer owns, not on the pointer.
    // Moving the pointer into m_columns later leaves that object at its address, so what they
    // refer to stays valid.
    auto cache = std::make_unique<plot::DecimationCache>(*columns);
    auto rangeStats = std::make_unique<RangeStats>(*columns, *cache);
    if (!m_shownChosen) {
        m_shown = DefaultChannels(*columns);
        SyncChannelList();
    }
    m_plot->SetShown(m_shown);
    m_plot->SetColumns(columns.get(), cache.get());
    // The old file goes only now that nothing points at it.
    m_columns = std::move(columns);
    m_cache = std::move(cache);
    m_rangeStats = std::move(rangeStats);
    m_path = path;
    m_file = std::move(file);
    m_identity = std::move(identity);
    m_identityError = identityError;
    // What the user set for this file before, where it still is this file.
    m_settings = {};
    // The settings were just reset, so a file without a name or an identity starts with none and
    // does not take over the clock or marks of the file before it.
    if (!m_file.empty() && m_identity) {
        const measure::SettingsLoad load = m_store.Load(m_file, *m_identity);
        if (load.status == measure::SettingsStatus::Loaded) m_settings = load.settings;
        if (!load.message.empty()) statusBar()->showMessage(QString::fromStdString(load.message), 15000);
    }
    // Needs the new m_columns and m_settings in place. It ends in ShowRows, which gives the table
    // the new columns, cache and statistics.
    ApplyFacts();
    UpdateTitle();
    // The table's columns are sized for this file's values.
    if (!m_dividersMoved) ArrangePanels();
    m_byRunTime->setEnabled(render::UsableAxis(*m_columns, plot::XAxis::RunTime, m_cache.get()) ==
                            plot::XAxis::RunTime);
    SetXAxis(m_plot->WantedAxis(), m_byClock->isChecked());
}

// Works the facts out afresh from the profile, the file's settings and the columns instead of
// patching the old ones, so a value removed from a source disappears here too. Call it after
// changing any of the three.
void ViewerWindow::ApplyFacts() {
    FileFacts facts;
    const std::optional<measure::TimeBase> profileTimeBase = m_profile ? m_profile->timeBase : std::nullopt;
    facts.timeBase = measure::ChooseTimeBase(std::nullopt, profileTimeBase, m_settings.timeBase);
    if (m_profile) {
        for (std::size_t i = 0; i < measure::kInputCount; ++i)
            facts.names[i] = QString::fromStdString(m_profile->names[i]);
        facts.limits = m_profile->limits;
    }
    std::optional<render::ClockAxis> axis;
    // The clock is anchored to one record, which must exist in this file: an anchor at record 500
    // is passed over when the file has 300 records, and the file then shows no clock.
    if (m_columns && m_settings.clock && m_settings.clock->record < m_columns->size()) {
        facts.clock.emplace(*m_columns, *m_settings.clock, facts.timeBase.timeBase);
        axis = ClockAxisOf(*m_columns, *facts.clock);
    }
    // Assigned before the panels are told, since ShowMarks, UpdateLimitCheck and ShowRows take
    // their facts from the member. The table holds the member's address, which an assignment
    // leaves unchanged.
    m_facts = std::move(facts);
    ShowMarks();
    m_plot->SetInputNames(m_facts.names);
    m_plot->SetLimits(m_facts.limits);
    m_plot->SetClock(axis);
    if (m_byClock) m_byClock->setEnabled(axis.has_value() && m_byRunTime->isEnabled());
    // Item i is taken to be group i, as CreateChannelList adds one top-level item for each group
    // in order. Sorting the list or adding other top-level items would put titles on the wrong
    // groups.
    for (int i = 0; i < m_channels->topLevelItemCount(); ++i)
        m_channels->topLevelItem(i)->setText(0,
                                             GroupTitle(ChannelGroups()[static_cast<std::size_t>(i)], m_facts.names));
    UpdateLimitCheck();
    ShowRows();
}

// Returns a message for the user in every case, success included. A failure to save does not undo
// anything: m_settings stays in force for as long as the file is shown.
QString ViewerWindow::SaveFileSettings() {
    if (m_file.empty()) return tr("These records come from no file: what was set is not kept.");
    if (!m_identity) {
        return tr("What was set is used but not kept: the file could not be read for its settings (%1).")
            .arg(QString::fromStdString(m_identityError));
    }
    const measure::SettingsSave saved = m_store.Save(m_file, *m_identity, m_settings);
    if (!saved.message.empty()) return QString::fromStdString(saved.message);
    return tr("Kept in %1").arg(QFileInfo(QString::fromStdString(saved.path)).fileName());
}

QString ViewerWindow::SetFileTimeBase(std::optional<measure::TimeBase> timeBase) {
    if (!m_columns) return tr("Open a log file first.");
    m_settings.timeBase = timeBase;
    ApplyFacts();
    QString message = SaveFileSettings();
    // The message reads the source that ApplyFacts has just chosen. When the profile's time base
    // wins, the one set here is still kept with the file, and the user is told why the display did
    // not follow it.
    if (m_facts.timeBase.source == measure::TimeBaseSource::Profile)
        message = tr("The profile's time base is in force (%1). ").arg(TimeBaseText(m_facts.timeBase)) + message;
    statusBar()->showMessage(message, 15000);
    return message;
}

QString ViewerWindow::SetFileClock(std::optional<measure::ClockAnchor> anchor) {
    if (!m_columns) return tr("Open a log file first.");
    m_settings.clock = anchor;
    ApplyFacts();
    // Without an anchor there are no dates to show, so the clock axis goes back to plain run time.
    if (!anchor && m_byClock->isChecked()) SetXAxis(plot::XAxis::RunTime);
    const QString message = SaveFileSettings();
    statusBar()->showMessage(message, 15000);
    return message;
}

QString ViewerWindow::UseProfile(const std::string& path) {
    if (path.empty()) {
        m_profile.reset();
        m_profilePath.clear();
    } else {
        measure::ProfileRead read = measure::ReadProfile(path);
        // Returns before anything is changed, so the profile in use, its path and the stored
        // setting all stay as they were.
        if (!read.profile) return QString::fromStdString(read.error.message());
        m_profile = std::move(read.profile);
        m_profilePath = path;
    }
    // Using no profile stores an empty value, which RestoreSettings takes as nothing to load.
    Settings().setValue(QStringLiteral("profile"), QString::fromStdString(m_profilePath));
    ApplyFacts();
    return {};
}

void ViewerWindow::OnOpen() {
    const QString start = m_path.isEmpty() ? QString() : QFileInfo(m_path).absolutePath();
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Open Log File"), start, tr("CSV Files (*.csv);;All Files (*)"));
    if (!path.isEmpty()) OpenFile(path);
}

void ViewerWindow::UpdateTitle() {
    setWindowTitle(m_path.isEmpty() ? kAppTitle : QFileInfo(m_path).fileName() + QStringLiteral(" - ") + kAppTitle);
    setWindowFilePath(m_path);
}

void ViewerWindow::UpdateTable() {
    // The range is half open and counted from 0, while the label counts from 1: first 99 and last
    // 250 read as "Records 100 to 250", which is 151 records. Without columns both stay 0, an
    // empty range.
    std::size_t first = 0;
    std::size_t last = 0;
    if (m_columns) std::tie(first, last) = RecordsInView(*m_columns, m_plot->View());
    m_table->ShowView(first, last);
    // The view's span and the time base its spans and energies are in.
    m_rangeLabel->setText(!m_columns     ? QString()
                          : first < last ? tr("Records %1 to %2 of %3 in view, %4; %5")
                                               .arg(first + 1)
                                               .arg(last)
                                               .arg(m_columns->size())
                                               .arg(SpanOfRecords(*m_columns, first, last, m_facts.timeBase.timeBase),
                                                    TimeBaseText(m_facts.timeBase))
                                         : tr("No records in view"));
    UpdateCursor();
}

// Hands the table the addresses of what the window owns now, null without a file. It has to run
// after any of these is replaced or the shown channels change.
void ViewerWindow::ShowRows() {
    m_table->SetFile(m_columns.get(), m_cache.get(), m_rangeStats.get(), &m_facts, m_shown);
    UpdateTable();
    UpdateComparison();
}

void ViewerWindow::UpdateCursor() {
    const std::optional<std::size_t> a = m_columns ? m_plot->CursorA() : std::nullopt;
    // B is asked for only when there is an A, so the readout and the table never get a B alone.
    const std::optional<std::size_t> b = a ? m_plot->CursorB() : std::nullopt;
    const QString text = a           ? CursorLines(*m_columns, *a, b, m_facts).join(QLatin1Char('\n'))
                         : m_columns ? tr("Click in the plot for the values of a record.")
                                     : QString();
    m_cursorLabel->SetText(text);
    m_table->ShowCursors(a, b);
    UpdateComparison();
}

void ViewerWindow::SaveSettings() const {
    QSettings s = Settings();
    s.setValue(QStringLiteral("geometry"), saveGeometry());
    // Stored only when the user moved a divider, because RestoreSettings takes the mere presence
    // of this value as the user's choice. Saving automatic sizes would stop the panels being
    // shared out afresh.
    if (m_dividersMoved) s.setValue(QStringLiteral("splitter"), m_splitter->saveState());
    s.setValue(QStringLiteral("titleInPictures"), m_titleInPictures->isChecked());
    s.setValue(QStringLiteral("overview"), m_overviewShown->isChecked());
    s.setValue(QStringLiteral("excursions"), m_excursionsDock->toggleViewAction()->isChecked());
    s.setValue(QStringLiteral("marks"), m_marksDock->toggleViewAction()->isChecked());
    // The clock is no axis of its own but the run-time axis with a flag, so it is told from run
    // time by its action.
    s.setValue(QStringLiteral("xAxis"), m_plot->WantedAxis() == plot::XAxis::Record ? QStringLiteral("record")
                                        : m_byClock->isChecked()                    ? QStringLiteral("clock")
                                                                                    : QStringLiteral("runtime"));
    if (m_shownChosen) {
        QStringList names;
        // Channels are stored by name, so the setting does not depend on their numbers. A name
        // that ChannelName no longer gives is passed over when the settings are restored.
        for (std::size_t c = 0; c < measure::kAllChannelCount; ++c) {
            if (m_shown.test(c)) names << ChannelName(c);
        }
        s.setValue(QStringLiteral("channels"), names);
    }
}

void ViewerWindow::RestoreSettings() {
    QSettings s = Settings();
    if (s.contains(QStringLiteral("geometry"))) restoreGeometry(s.value(QStringLiteral("geometry")).toByteArray());
    m_titleInPictures->setChecked(s.value(QStringLiteral("titleInPictures"), false).toBool());
    m_overviewShown->setChecked(s.value(QStringLiteral("overview"), true).toBool());
    m_excursionsDock->setVisible(s.value(QStringLiteral("excursions"), false).toBool());
    m_marksDock->setVisible(s.value(QStringLiteral("marks"), false).toBool());
    const QString axis = s.value(QStringLiteral("xAxis")).toString();
    // Anything but "record" means run time, a missing value on the first run included; "clock"
    // adds the flag.
    SetXAxis(axis == QLatin1String("record") ? plot::XAxis::Record : plot::XAxis::RunTime,
             axis == QLatin1String("clock"));
    // The profile chosen last; one that no longer reads is said in the status bar.
    const QString profile = s.value(QStringLiteral("profile")).toString();
    if (!profile.isEmpty()) {
        const std::optional<std::string> name = LocalFileName(profile);
        // A profile that fails is not removed from the settings, as UseProfile stores a path only
        // on success, so it is tried again at the next start.
        const QString failed = name ? UseProfile(*name) : UnrepresentableNameMessage(profile);
        if (!failed.isEmpty()) statusBar()->showMessage(tr("The profile is not used: %1").arg(failed), 15000);
    }
    if (s.contains(QStringLiteral("splitter"))) {
        m_splitter->restoreState(s.value(QStringLiteral("splitter")).toByteArray());
        m_dividersMoved = true;
    }
    // A stored list counts as the user's choice even when it is empty: then no channel is shown,
    // and Install does not fall back on the defaults.
    if (s.contains(QStringLiteral("channels"))) {
        const QStringList names = s.value(QStringLiteral("channels")).toStringList();
        m_shown.reset();
        for (std::size_t c = 0; c < measure::kAllChannelCount; ++c) {
            if (names.contains(ChannelName(c))) m_shown.set(c);
        }
        m_shownChosen = true;
    }
    m_plot->SetShown(m_shown);
}

void ViewerWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::PaletteChange || !m_channels) return;
    // The swatches in the theme's colours, as the plot draws the lines.
    const render::Theme theme = render::ThemeForWindowColor(palette().color(QPalette::Window));
    for (QTreeWidgetItemIterator it(m_channels); *it; ++it) {
        const QVariant c = (*it)->data(0, kChannelRole);
        if (c.isValid()) (*it)->setIcon(0, ChannelSwatch(static_cast<std::size_t>(c.toInt()), theme));
    }
}

void ViewerWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A spontaneous show comes from the window system, such as after minimizing, and leaves the
    // docks as they are. The zero timer runs ShareDocks from the event loop, after this show event
    // has been handled.
    if (!event->spontaneous()) QTimer::singleShot(0, this, &ViewerWindow::ShareDocks);
    FitAgainWithItsFrame();
}

void ViewerWindow::FitAgainWithItsFrame() {
    // Once the frame is known this does nothing more, so later moves and resizes by the user are
    // left alone. A maximized or full-screen window has its size from the window system and is not
    // fitted.
    if (m_frameKnown || !isVisible() || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
    // Say 1100 by 800 was asked for and fitting gave 1100 by 700. Still at 700, the window keeps
    // 800 as its wish; found at 900 by 600, it was resized since, and that becomes the size asked
    // for.
    if (size() != m_fittedSize) m_askedSize = size();  // sized since: that is the size asked for
    // Set before fitting, because a move or resize made there comes back here through moveEvent or
    // resizeEvent; with the frame known, that inner call returns at once.
    m_frameKnown = FrameReported(this);
    // With the frame the window system gave it, else a margin for one; once the frame is known
    // the window may take the room the margin kept for it.
    FitOnScreen(this, m_frameKnown ? m_askedSize : QSize());
    m_fittedSize = size();
}

void ViewerWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    FitAgainWithItsFrame();
}

void ViewerWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FitAgainWithItsFrame();
}

bool ViewerWindow::eventFilter(QObject* watched, QEvent* event) {
    // The panels share the splitter's new width once it has it.
    if (watched == m_splitter && event->type() == QEvent::Resize) ArrangePanels();
    // The resize is only watched, not taken: it still goes on to the splitter.
    return QMainWindow::eventFilter(watched, event);
}

void ViewerWindow::closeEvent(QCloseEvent* event) {
    // The read's thread stops at its next block; the loader waits for it when the window goes.
    CancelReading();
    // Done while the file and its view are still in place, as Install does it before a new file.
    KeepRecentView();
    SaveSettings();
    QMainWindow::closeEvent(event);
}

void ViewerWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!LocalFileOf(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void ViewerWindow::dropEvent(QDropEvent* event) {
    const QString path = LocalFileOf(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    // Several files dropped at once are laid over the first.
    QStringList paths;
    // Other URLs are left out: of three with the second on the web, two files remain and are
    // opened together. The first is known to be local here, so it stays the reference.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) paths << url.toLocalFile();
    }
    if (paths.size() > 1)
        OpenFiles(paths);
    else
        OpenFile(path);
}

}  // namespace kx470::viewer
