// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/ViewerWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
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
#include "viewer/PlotWidget.h"
#include "viewer/ScreenFit.h"
#include "viewer/ValuesTable.h"

namespace kx470::viewer {

namespace {

// Runs the main window around one loaded log. Opening or dropping a file starts a read in
// m_loader, whose result comes back through OnRead to Install, which swaps in the new columns with
// what is derived from them and refreshes the plot and the table. m_shown holds the ticked
// channels, and the list, the plot and the table are set from it. A changed view leads to
// UpdateTable, a changed cursor to UpdateCursor. The plot and the table are handed raw pointers to
// data the window owns, so the order of steps in Install and in the destructor matters.
const QString kAppTitle = QStringLiteral("KX470 Viewer");
// Holds the channel's index on a list item. A group of several channels has no value here, so an
// invalid QVariant is how the loops and handlers below tell a group from a channel.
constexpr int kChannelRole = Qt::UserRole + 1;
QSettings Settings() { return QSettings(QStringLiteral("kx470"), QStringLiteral("kx470-view")); }

// Looks at the first URL alone and gives an empty string for anything but a local file. The drag
// and the drop both ask here, so a drag is accepted on the same terms as the drop that follows.
QString LocalFileOf(const QMimeData* mime) {
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty()) return {};
    const QUrl url = mime->urls().front();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

}  // namespace

// The order counts: the widgets come first, then the actions that are connected to them, then
// RestoreSettings, which sets the title option made by CreateActions and the splitter's state.
// SyncChannelList follows because RestoreSettings fills m_shown without touching the list's boxes.
ViewerWindow::ViewerWindow(QWidget* parent, FileLoader::Reader reader)
    : QMainWindow(parent), m_loader(std::move(reader)) {
    setObjectName(QStringLiteral("KX470Viewer"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAcceptDrops(true);

    m_plot = new PlotWidget;
    m_plot->setObjectName(QStringLiteral("plot"));
    m_plot->setAccessibleName(tr("Plot"));

    m_channels = new QTreeWidget;
    m_channels->setObjectName(QStringLiteral("channels"));
    m_channels->setAccessibleName(tr("Channels"));
    m_channels->setAccessibleDescription(
        tr("Tick a channel to show it; the channel selected here is the one Find searches"));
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

    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->addWidget(m_channels);
    m_splitter->addWidget(m_plot);
    m_splitter->addWidget(side);
    m_splitter->setStretchFactor(0, 0);
    // Only the plot stretches, so width gained by the window goes to it while the side panels keep
    // theirs.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setStretchFactor(2, 0);
    m_splitter->setSizes({140, 560, 360});
    // The plot cannot be dragged shut; the panels on either side of it can.
    m_splitter->setCollapsible(1, false);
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

    CreateActions();
    connect(m_plot, &PlotWidget::viewChanged, this, &ViewerWindow::UpdateTable);
    connect(m_plot, &PlotWidget::cursorChanged, this, &ViewerWindow::UpdateCursor);
    // The signal's first argument is the new row; the lambda leaves out the rest. A row without a
    // channel leaves the find bar's channel as it was.
    connect(m_table, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (const std::optional<std::size_t> c = m_table->ChannelOfRow(row)) SelectFindChannel(static_cast<int>(*c));
    });

    resize(1100, 650);
    RestoreSettings();
    FitOnScreen(this);
    AddContextMenuKey(this);
    SyncChannelList();
    UpdateTitle();
    ShowRows();
    m_plot->setFocus();
}

// Members are destroyed before QMainWindow deletes its child widgets, so without this the plot and
// the table would outlive the columns and the cache they were given. Deleting the splitter takes
// both along, as they are its descendants.
ViewerWindow::~ViewerWindow() {
    // The plot points at the columns; it goes first.
    delete m_splitter;
}

QString ViewerWindow::AppTitle() { return kAppTitle; }

void ViewerWindow::CreateActions() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* open = file->addAction(tr("&Open..."), this, &ViewerWindow::OnOpen);
    open->setObjectName(QStringLiteral("open"));
    open->setShortcut(QKeySequence::Open);
    QAction* exportPicture = file->addAction(tr("&Export Picture..."), this, &ViewerWindow::OnExport);
    exportPicture->setObjectName(QStringLiteral("export"));
    exportPicture->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    m_titleInPictures = file->addAction(tr("&Title in Pictures"));
    m_titleInPictures->setObjectName(QStringLiteral("titleInPictures"));
    m_titleInPictures->setCheckable(true);
    m_titleInPictures->setToolTip(tr("Exported pictures get a line with the file's name and the records shown"));
    QAction* exportRecords = file->addAction(tr("Export &Records..."), this, &ViewerWindow::OnExportRecords);
    exportRecords->setObjectName(QStringLiteral("exportRecords"));
    exportRecords->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    QAction* exportReport = file->addAction(tr("Export Re&port..."), this, &ViewerWindow::OnExportReport);
    exportReport->setObjectName(QStringLiteral("exportReport"));
    QAction* print = file->addAction(tr("&Print..."), this, &ViewerWindow::OnPrint);
    print->setObjectName(QStringLiteral("print"));
    print->setShortcut(QKeySequence::Print);
    file->addSeparator();
    QAction* quit = file->addAction(tr("&Quit"), this, &QWidget::close);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    QAction* copyValues = edit->addAction(tr("Copy &Values"), this, &ViewerWindow::CopyValues);
    copyValues->setObjectName(QStringLiteral("copyValues"));
    copyValues->setShortcut(QKeySequence::Copy);
    QAction* copy = edit->addAction(tr("&Copy Picture"), this, &ViewerWindow::CopyPicture);
    copy->setObjectName(QStringLiteral("copy"));
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));

    QMenu* view = menuBar()->addMenu(tr("&View"));
    QAction* fit = view->addAction(tr("&Fit"), m_plot, &PlotWidget::Fit);
    fit->setObjectName(QStringLiteral("fit"));
    fit->setShortcuts({QKeySequence(Qt::Key_F), QKeySequence(Qt::CTRL | Qt::Key_0)});  // from anywhere in the window
    QAction* zoomIn = view->addAction(tr("Zoom &In"), m_plot, &PlotWidget::ZoomIn);
    zoomIn->setShortcuts({QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal), QKeySequence::ZoomIn});
    QAction* zoomOut = view->addAction(tr("Zoom &Out"), m_plot, &PlotWidget::ZoomOut);
    zoomOut->setShortcuts({QKeySequence(Qt::Key_Minus), QKeySequence::ZoomOut});
    view->addSeparator();
    QAction* goTo = view->addAction(tr("&Go To..."), this, &ViewerWindow::OnGoTo);
    goTo->setObjectName(QStringLiteral("goTo"));
    goTo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    QAction* find = view->addAction(tr("&Find..."), this, &ViewerWindow::ShowFindBar);
    find->setObjectName(QStringLiteral("find"));
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    QAction* findNext = view->addAction(tr("Find &Next"), this, &ViewerWindow::FindNext);
    findNext->setObjectName(QStringLiteral("findNext"));
    findNext->setShortcut(QKeySequence(Qt::Key_F3));
    QAction* findPrevious = view->addAction(tr("Find &Previous"), this, &ViewerWindow::FindPrevious);
    findPrevious->setObjectName(QStringLiteral("findPrevious"));
    findPrevious->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    QAction* left = view->addAction(tr("Pan &Left"), m_plot, [this] { m_plot->PanBy(-0.1); });
    left->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left));
    QAction* right = view->addAction(tr("Pan &Right"), m_plot, [this] { m_plot->PanBy(0.1); });
    right->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right));
    // The arrows, + and - also work in the channel list and the table: they act on the plot
    // only while it has the focus (where the plain arrows move cursor A).
    view->addSeparator();
    // The dividers between the panels, moved from the keyboard.
    const auto widen = [this](int panel, int by) {
        QList<int> sizes = m_splitter->sizes();
        // What a side panel gains the plot loses, so the total stays the same: 140, 560, 360
        // widened by 40 on the left becomes 180, 520, 360. The bounds stop the panel at zero and
        // the plot at its minimum width; a panel 20 wide asked to shrink by 40 gives up just 20.
        const int moved = std::clamp(by, -sizes[panel], sizes[1] - m_plot->minimumWidth());
        sizes[panel] += moved;
        sizes[1] -= moved;
        m_splitter->setSizes(sizes);
    };
    constexpr int kStep = 40;
    view->addAction(tr("Wider Channel List"), this, [widen] { widen(0, kStep); })
        ->setObjectName(QStringLiteral("widerChannels"));
    view->addAction(tr("Narrower Channel List"), this, [widen] { widen(0, -kStep); })
        ->setObjectName(QStringLiteral("narrowerChannels"));
    view->addAction(tr("Wider Values Table"), this, [widen] { widen(2, kStep); })
        ->setObjectName(QStringLiteral("widerValues"));
    view->addAction(tr("Narrower Values Table"), this, [widen] { widen(2, -kStep); })
        ->setObjectName(QStringLiteral("narrowerValues"));
    QAction* nextPanel = view->addAction(tr("Next Panel"), this, [this] { FocusPanel(1); });
    nextPanel->setObjectName(QStringLiteral("nextPanel"));
    nextPanel->setShortcut(QKeySequence(Qt::Key_F6));
    QAction* previousPanel = view->addAction(tr("Previous Panel"), this, [this] { FocusPanel(-1); });
    previousPanel->setObjectName(QStringLiteral("previousPanel"));
    previousPanel->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
    for (QAction* a : {zoomIn, zoomOut, left, right}) a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut with this context fires while the focus is in a widget that holds the action, or
    // in a child of it. The plot therefore needs these as its own actions, besides their place in
    // the menu.
    m_plot->addActions({zoomIn, zoomOut, left, right});
    QToolBar* tools = addToolBar(tr("Tools"));
    tools->setObjectName(QStringLiteral("toolbar"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addActions({open, exportPicture});
    tools->addSeparator();
    tools->addActions({fit, zoomIn, zoomOut});
}

void ViewerWindow::FocusPanel(int step) {
    // The channel list, the plot and the table, then the find bar where it is open.
    std::vector<QWidget*> panels = {m_channels, m_plot, m_table};
    // The find bar is represented by one widget. A disabled value field cannot take the focus, so
    // the choice of what to find stands in for it.
    if (m_findBar->isVisible())
        panels.push_back(m_findValue->isEnabled() ? static_cast<QWidget*>(m_findValue) : m_findWhat);
    const auto n = static_cast<int>(panels.size());
    int at = -1;
    // The focus may sit on a child of a panel, hence the ancestor test. The find bar is last in
    // the list while open, and any widget inside it counts as being in that panel, not just the
    // one chosen above.
    for (int i = 0; i < n; ++i) {
        const QWidget* focus = QApplication::focusWidget();
        if (focus &&
            (focus == panels[static_cast<std::size_t>(i)] || panels[static_cast<std::size_t>(i)]->isAncestorOf(focus) ||
             (i == n - 1 && m_findBar->isVisible() && m_findBar->isAncestorOf(focus)))) {
            at = i;
        }
    }
    // Wraps at both ends. The second + n is there because % keeps the sign in C++: from panel 0 of
    // 3 with step -1, -1 % 3 is -1, and adding 3 gives panel 2. With the focus in no panel,
    // forward starts at the first and backward at the last.
    const int next = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
    panels[static_cast<std::size_t>(next)]->setFocus(Qt::ShortcutFocusReason);
}

// Builds the tree from ChannelGroups: a group of one channel becomes a single tickable item, a
// larger one a parent with an item for each channel. Boxes start empty, and SyncChannelList ticks
// them later from m_shown.
void ViewerWindow::CreateChannelList() {
    m_channels->setHeaderHidden(true);
    m_channels->setRootIsDecorated(true);
    for (const ChannelGroup& group : ChannelGroups()) {
        auto* top = new QTreeWidgetItem(m_channels, {group.title});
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
        // With auto-tristate Qt derives the group's box from its channels, and ticking the group
        // ticks them all. Each channel that changes then reaches OnChannelItemChanged on its own.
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
    // Connected once the items stand, so that building them does not call the handler for every
    // text, icon and box that is set.
    connect(m_channels, &QTreeWidget::itemChanged, this, &ViewerWindow::OnChannelItemChanged);
    connect(m_channels, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item) SelectFindChannel(item->data(0, kChannelRole));
    });
}

// Writes the boxes from m_shown, never the other way. Setting a box emits itemChanged, and
// m_syncing makes the handler ignore it. Groups are skipped, as their boxes follow from the
// channels.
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
    // itemChanged comes for any change to an item, such as the new icons set in changeEvent. When
    // the box agrees with m_shown there is nothing to redraw or save.
    if (m_shown.test(channel) == on) return;
    m_shown.set(channel, on);
    // From now on Install keeps this selection instead of taking each file's defaults, and
    // SaveSettings writes it.
    m_shownChosen = true;
    m_plot->SetShown(m_shown);
    ShowRows();
    SaveSettings();
}

// Replaces the whole selection and counts as the user's choice. The boxes are set under m_syncing,
// so the plot, the rows and the settings are updated once rather than once for each box.
void ViewerWindow::SetShown(const render::ChannelSet& shown) {
    m_shown = shown;
    m_shownChosen = true;
    SyncChannelList();
    m_plot->SetShown(m_shown);
    ShowRows();
    SaveSettings();
}

// The bytes from LocalFileName, not the text, go on to the other overload, which does the reading.
bool ViewerWindow::OpenFile(const QString& path) {
    const std::optional<std::string> name = LocalFileName(path);
    if (!name) {
        QMessageBox::warning(this, kAppTitle, UnrepresentableNameMessage(path));
        return false;
    }
    return OpenFile(*name);
}

bool ViewerWindow::OpenFile(const std::string& name) {
    const QString path = DisplayName(name);
    const QString shortName = QFileInfo(path).fileName();
    ShowReading(tr("Reading %1...").arg(shortName));
    // Returns without waiting for the file; the two callbacks bring the progress and the result.
    // With a known size, 3 MB of 12 MB shows as 25%, and the cap keeps the figure at 100 should
    // more bytes be read than fileBytes says. The zero test also guards the division. The name
    // goes along both as text for the title and as bytes for m_file.
    m_loader.Start(
        name,
        [this, shortName](std::uint64_t bytesRead, std::uint64_t fileBytes) {
            // A file's share, or the bytes so far when its size is not known.
            const QString done = fileBytes != 0
                                     ? tr("%1%").arg(std::min<std::uint64_t>(bytesRead * 100 / fileBytes, 100))
                                     : QLocale().formattedDataSize(static_cast<qint64>(bytesRead));
            ShowReading(tr("Reading %1: %2").arg(shortName, done));
        },
        [this, path, name](CsvReadResult result) { OnRead(std::move(result), path, name); });
    return true;
}

void ViewerWindow::OnRead(CsvReadResult result, const QString& path, const std::string& file) {
    // Cleared before the outcome is looked at, since the message box below blocks until it is
    // dismissed and the status bar would go on saying that a file is being read.
    ShowReading(QString());
    if (const auto* error = std::get_if<CsvReadError>(&result)) {
        QMessageBox::warning(this, kAppTitle,
                             tr("The file could not be opened.\n\n%1").arg(QString::fromStdString(error->message())));
        emit fileLoaded(false);
        return;
    }
    // The columns move to the heap before anything refers to them, so their address stays the same
    // when ownership passes to m_columns.
    Install(std::make_unique<LogColumns>(std::move(std::get<LogColumns>(result))), path, file);
    emit fileLoaded(true);
}

// With no read in progress this changes nothing and emits nothing, so ShowColumns and closeEvent
// can call it without asking first.
bool ViewerWindow::CancelReading() {
    if (!m_loader.Cancel()) return false;
    ShowReading(QString());
    emit fileLoaded(false);
    return true;
}

// An empty text means no read is going on and hides the Cancel button together with the label.
void ViewerWindow::ShowReading(const QString& text) {
    m_readingLabel->setText(text);
    m_readingLabel->setVisible(!text.isEmpty());
    m_cancelButton->setVisible(!text.isEmpty());
}

void ViewerWindow::ShowColumns(LogColumns columns, const QString& name) {
    // Stopped first, or a read finishing later would replace the columns shown here.
    CancelReading();
    Install(std::make_unique<LogColumns>(std::move(columns)), name, std::string());
}

// Takes over a complete set of columns. The cache is built from them and the range statistics from
// both, so they are made in that order, and before the window's state changes. The plot is
// switched to the new pair while the old one still exists, and only then do the members take over
// and free the old objects.
void ViewerWindow::Install(std::unique_ptr<LogColumns> columns, const QString& path, std::string file) {
    auto cache = std::make_unique<plot::DecimationCache>(*columns);
    auto rangeStats = std::make_unique<RangeStats>(*columns, *cache);
    // Until the user has picked channels, each newly installed file brings its own default
    // selection. A pick, whether from this run or restored from the settings, is left alone.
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
    UpdateTitle();
    // Has to follow the assignments above, because ShowRows passes the table the pointers held by
    // the members.
    ShowRows();
}

void ViewerWindow::OnOpen() {
    // The dialog opens in the folder of the shown file; without one, the empty string leaves the
    // folder to Qt. A cancelled dialog returns an empty path, and nothing is opened.
    const QString start = m_path.isEmpty() ? QString() : QFileInfo(m_path).absolutePath();
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Open Log File"), start, tr("CSV Files (*.csv);;All Files (*)"));
    if (!path.isEmpty()) OpenFile(path);
}

void ViewerWindow::UpdateTitle() {
    // A file run.csv gives "run.csv - KX470 Viewer". As the title is set explicitly, Qt does not
    // derive one from the file path set next.
    setWindowTitle(m_path.isEmpty() ? kAppTitle : QFileInfo(m_path).fileName() + QStringLiteral(" - ") + kAppTitle);
    setWindowFilePath(m_path);
}

void ViewerWindow::UpdateTable() {
    std::size_t first = 0;
    std::size_t last = 0;
    // The range is half-open and counts from 0, and the label counts from 1: first 0 and last 50
    // read as "Records 1 to 50". Without a file both stay 0 and the label is empty.
    if (m_columns) std::tie(first, last) = RecordsInView(*m_columns, m_plot->View());
    m_table->ShowView(first, last);
    m_rangeLabel->setText(!m_columns ? QString()
                          : first < last
                              ? tr("Records %1 to %2 of %3 in view").arg(first + 1).arg(last).arg(m_columns->size())
                              : tr("No records in view"));
    // The cursor values are refreshed with each change of view too, so whoever calls UpdateTable
    // need not call UpdateCursor.
    UpdateCursor();
}

void ViewerWindow::ShowRows() {
    // Without a file the pointers are null, as when the constructor calls this before anything has
    // been opened.
    m_table->SetFile(m_columns.get(), m_cache.get(), m_rangeStats.get(), m_shown);
    UpdateTable();
}

void ViewerWindow::UpdateCursor() {
    const std::optional<std::size_t> a = m_columns ? m_plot->CursorA() : std::nullopt;
    // Cursor B counts only together with cursor A, and neither counts without a file. That is why
    // the text below can dereference the columns and A as soon as A is set.
    const std::optional<std::size_t> b = a ? m_plot->CursorB() : std::nullopt;
    const QString text = a           ? CursorLines(*m_columns, *a, b).join(QLatin1Char('\n'))
                         : m_columns ? tr("Click in the plot for the values of a record.")
                                     : QString();
    m_cursorLabel->SetText(text);
    m_table->ShowCursors(a, b);
}

void ViewerWindow::SaveSettings() const {
    QSettings s = Settings();
    s.setValue(QStringLiteral("geometry"), saveGeometry());
    s.setValue(QStringLiteral("splitter"), m_splitter->saveState());
    s.setValue(QStringLiteral("titleInPictures"), m_titleInPictures->isChecked());
    // Written only after a real choice. Saving the defaults of one file would make the next run
    // take them for a choice and stop using each file's own.
    if (m_shownChosen) {
        QStringList names;
        for (std::size_t c = 0; c < kChannelCount; ++c) {
            // Channels are stored by name rather than by index, so a saved selection does not
            // depend on their order.
            if (m_shown.test(c)) names << ChannelName(c);
        }
        s.setValue(QStringLiteral("channels"), names);
    }
}

void ViewerWindow::RestoreSettings() {
    QSettings s = Settings();
    if (s.contains(QStringLiteral("geometry"))) restoreGeometry(s.value(QStringLiteral("geometry")).toByteArray());
    m_titleInPictures->setChecked(s.value(QStringLiteral("titleInPictures"), false).toBool());
    if (s.contains(QStringLiteral("splitter")))
        m_splitter->restoreState(s.value(QStringLiteral("splitter")).toByteArray());
    if (s.contains(QStringLiteral("channels"))) {
        const QStringList names = s.value(QStringLiteral("channels")).toStringList();
        // Starts from nothing and adds the channels whose names are found, so a stored name that
        // matches no channel is dropped.
        m_shown.reset();
        for (std::size_t c = 0; c < kChannelCount; ++c) {
            if (names.contains(ChannelName(c))) m_shown.set(c);
        }
        m_shownChosen = true;
    }
    // Only the plot is told here. The constructor brings the list and the table into line
    // afterwards.
    m_plot->SetShown(m_shown);
}

void ViewerWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The null test is for a palette change that arrives while the window is still being built,
    // before the channel list exists.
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
    FitOnScreen(this);  // now with the frame the window system gave it
}

void ViewerWindow::closeEvent(QCloseEvent* event) {
    // The read's thread stops at its next block; the loader waits for it when the window goes.
    CancelReading();
    // Picking channels saves at once; this call catches the window's size, the panel widths and
    // the title option as they are at the end.
    SaveSettings();
    QMainWindow::closeEvent(event);
}

void ViewerWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!LocalFileOf(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void ViewerWindow::dropEvent(QDropEvent* event) {
    const QString path = LocalFileOf(event->mimeData());
    if (path.isEmpty()) return;
    // Accepted before OpenFile, which may put up a message box and return only after it is closed.
    event->acceptProposedAction();
    OpenFile(path);
}

}  // namespace kx470::viewer
