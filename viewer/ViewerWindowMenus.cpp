// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer window's menus and keys (from the one list of Keys.h), Help, the cursors' menu, the
// x axis, and how the panels share the window's width.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "viewer/Keys.h"
#include "viewer/OverviewStrip.h"
#include "viewer/PanelSizes.h"
#include "viewer/PlotWidget.h"
#include "viewer/ValuesTable.h"
#include "viewer/ViewerWindow.h"

namespace kx470::viewer {

// Makes the action with the keys that KeysOf gives for the command and files it under that command
// for ActionFor. The window owns it; menu may be null for a command that has keys but no menu
// entry. A second call for the same command would replace the entry in m_commands, while the first
// action lived on.
QAction* ViewerWindow::AddCommand(QMenu* menu, KeyCommand command, const QString& text, const char* name) {
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcuts(KeysOf(command));
    if (menu) menu->addAction(action);
    addAction(action);  // its keys work while the menu bar is hidden too
    m_commands[command] = action;
    return action;
}

// Gives null for a command that has no action yet, so callers that may run before the menus are
// made must test it.
QAction* ViewerWindow::ActionFor(KeyCommand command) const {
    const auto it = m_commands.find(command);
    return it == m_commands.end() ? nullptr : it->second;
}

// The plot, the overview strip and both docks must exist before this runs, because their signals,
// slots and actions are connected here. The splitter is used only later, when a divider entry is
// chosen.
void ViewerWindow::CreateActions() {
    using K = KeyCommand;
    // Every entry of a menu has a mnemonic of its own (a test keeps them apart).
    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* open = AddCommand(file, K::Open, tr("&Open..."), "open");
    connect(open, &QAction::triggered, this, &ViewerWindow::OnOpen);
    file->addAction(tr("Add &File..."), this, &ViewerWindow::OnAddFile)->setObjectName(QStringLiteral("addFile"));
    m_alignMenu = file->addMenu(tr("Ali&gn Files"));
    m_alignMenu->setObjectName(QStringLiteral("alignFiles"));
    m_referenceMenu = file->addMenu(tr("Reference F&ile"));
    m_referenceMenu->setObjectName(QStringLiteral("referenceFile"));
    // Comes after both submenus are made, so that their pointers are set when it runs.
    UpdateCompareMenus();
    CreateFolderAndRecentActions(file);
    QAction* exportPicture = AddCommand(file, K::ExportPicture, tr("&Export Picture..."), "export");
    connect(exportPicture, &QAction::triggered, this, &ViewerWindow::OnExport);
    m_titleInPictures = file->addAction(tr("&Title in Pictures"));
    m_titleInPictures->setObjectName(QStringLiteral("titleInPictures"));
    m_titleInPictures->setCheckable(true);
    m_titleInPictures->setToolTip(tr("Exported pictures get a line with the file's name and the records shown"));
    connect(AddCommand(file, K::ExportRecords, tr("Export Re&cords..."), "exportRecords"), &QAction::triggered, this,
            &ViewerWindow::OnExportRecords);
    file->addAction(tr("Export &Report..."), this, &ViewerWindow::OnExportReport)
        ->setObjectName(QStringLiteral("exportReport"));
    connect(AddCommand(file, K::Print, tr("&Print..."), "print"), &QAction::triggered, this, &ViewerWindow::OnPrint);
    file->addSeparator();
    connect(AddCommand(file, K::Quit, tr("&Quit"), "quit"), &QAction::triggered, this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    connect(AddCommand(edit, K::CopyValues, tr("Copy &Values"), "copyValues"), &QAction::triggered, this,
            &ViewerWindow::CopyValues);
    connect(AddCommand(edit, K::CopyPicture, tr("&Copy Picture"), "copy"), &QAction::triggered, this,
            &ViewerWindow::CopyPicture);

    QMenu* view = menuBar()->addMenu(tr("&View"));
    QAction* fit = AddCommand(view, K::Fit, tr("&Fit"), "fit");
    connect(fit, &QAction::triggered, m_plot, &PlotWidget::Fit);
    QAction* zoomIn = AddCommand(view, K::ZoomIn, tr("Zoom &In"), "zoomIn");
    connect(zoomIn, &QAction::triggered, m_plot, &PlotWidget::ZoomIn);
    QAction* zoomOut = AddCommand(view, K::ZoomOut, tr("Zoom &Out"), "zoomOut");
    connect(zoomOut, &QAction::triggered, m_plot, &PlotWidget::ZoomOut);
    connect(AddCommand(view, K::Back, tr("&Back"), "back"), &QAction::triggered, m_plot, &PlotWidget::Back);
    connect(AddCommand(view, K::Forward, tr("For&ward"), "forward"), &QAction::triggered, m_plot, &PlotWidget::Forward);
    QAction* left = AddCommand(view, K::PanLeft, tr("Pan &Left"), "panLeft");
    connect(left, &QAction::triggered, m_plot, [this] { m_plot->PanBy(-0.1); });
    QAction* right = AddCommand(view, K::PanRight, tr("Pan &Right"), "panRight");
    connect(right, &QAction::triggered, m_plot, [this] { m_plot->PanBy(0.1); });
    view->addSeparator();
    QMenu* axis = view->addMenu(tr("&X Axis"));
    // The group keeps one of the three axis entries checked at a time. Their slots hang on
    // triggered, which setChecked does not emit, so SetXAxis can set the checks without being
    // called again.
    auto* axes = new QActionGroup(this);
    m_byRecord = axis->addAction(tr("&Record"), this, [this] { SetXAxis(plot::XAxis::Record); });
    m_byRecord->setObjectName(QStringLiteral("xByRecord"));
    m_byRunTime = axis->addAction(tr("Run &Time"), this, [this] { SetXAxis(plot::XAxis::RunTime); });
    m_byRunTime->setObjectName(QStringLiteral("xByRunTime"));
    m_byRunTime->setToolTip(tr("Not where the run time goes backwards: the file is then drawn by record"));
    // The clock is no axis of its own: it is the run time axis with the clock flag set, which is
    // why SetXAxis takes two arguments.
    m_byClock = axis->addAction(tr("&Clock"), this, [this] { SetXAxis(plot::XAxis::RunTime, true); });
    m_byClock->setObjectName(QStringLiteral("xByClock"));
    m_byClock->setToolTip(tr("Dates and times in the local zone, once the file's clock is set (View > Set Clock)"));
    m_byClock->setEnabled(false);
    for (QAction* a : {m_byRecord, m_byRunTime, m_byClock}) {
        a->setCheckable(true);
        axes->addAction(a);
    }
    // Sets only the check mark; SetXAxis is not run by it.
    m_byRunTime->setChecked(true);
    QMenu* cursors = view->addMenu(tr("&Cursors"));
    connect(AddCommand(cursors, K::SetB, tr("Set &B Here"), "setB"), &QAction::triggered, this,
            &ViewerWindow::SetCursorBHere);
    connect(AddCommand(cursors, K::ClearB, tr("&Clear B"), "clearB"), &QAction::triggered, this,
            &ViewerWindow::ClearCursorB);
    connect(AddCommand(cursors, K::SwapCursors, tr("&Swap A and B"), "swapCursors"), &QAction::triggered, this,
            &ViewerWindow::SwapCursors);
    QAction* moveBLeft = AddCommand(cursors, K::MoveBLeft, tr("Move B &Left"), "moveBLeft");
    connect(moveBLeft, &QAction::triggered, this, [this] {
        // MoveCursorB answers false where there is no B, so the key gives a message instead of
        // seeming dead.
        if (!m_plot->MoveCursorB(-1)) statusBar()->showMessage(tr("There is no cursor B to move."), 5000);
    });
    QAction* moveBRight = AddCommand(cursors, K::MoveBRight, tr("Move B &Right"), "moveBRight");
    connect(moveBRight, &QAction::triggered, this, [this] {
        if (!m_plot->MoveCursorB(1)) statusBar()->showMessage(tr("There is no cursor B to move."), 5000);
    });
    QAction* addMark = AddCommand(cursors, K::AddMark, tr("Add &Mark..."), "addMark");
    connect(addMark, &QAction::triggered, this, &ViewerWindow::OnAddMark);
    view->addSeparator();
    view->addAction(tr("&Time Base..."), this, &ViewerWindow::OnTimeBase)->setObjectName(QStringLiteral("timeBase"));
    view->addAction(tr("Set Cloc&k..."), this, &ViewerWindow::OnSetClock)->setObjectName(QStringLiteral("setClock"));
    view->addAction(tr("&Profile..."), this, &ViewerWindow::OnProfile)->setObjectName(QStringLiteral("profile"));
    view->addAction(tr("&Use No Profile"), this, [this] { UseProfile(std::string()); })
        ->setObjectName(QStringLiteral("noProfile"));
    view->addSeparator();
    connect(AddCommand(view, K::GoTo, tr("&Go To..."), "goTo"), &QAction::triggered, this, &ViewerWindow::OnGoTo);
    connect(AddCommand(view, K::Find, tr("Fin&d..."), "find"), &QAction::triggered, this, &ViewerWindow::ShowFindBar);
    connect(AddCommand(view, K::FindNext, tr("Find &Next"), "findNext"), &QAction::triggered, this,
            &ViewerWindow::FindNext);
    connect(AddCommand(view, K::FindPrevious, tr("Find Pre&vious"), "findPrevious"), &QAction::triggered, this,
            &ViewerWindow::FindPrevious);
    view->addSeparator();
    m_overviewShown = view->addAction(tr("Overview &Strip"));
    m_overviewShown->setObjectName(QStringLiteral("overviewShown"));
    m_overviewShown->setCheckable(true);
    m_overviewShown->setChecked(true);
    // Connected after the first setChecked, so that call does not touch the strip; from here on
    // the check mark and the strip's visibility go together.
    connect(m_overviewShown, &QAction::toggled, m_overview, &QWidget::setVisible);
    // These are the docks' own actions, so their check marks follow the docks even when a dock is
    // closed by its button.
    view->addAction(m_excursionsDock->toggleViewAction());
    view->addAction(m_marksDock->toggleViewAction());
    QMenu* panels = view->addMenu(tr("P&anels"));
    connect(AddCommand(panels, K::NextPanel, tr("&Next Panel"), "nextPanel"), &QAction::triggered, this,
            [this] { FocusPanel(1); });
    connect(AddCommand(panels, K::PreviousPanel, tr("&Previous Panel"), "previousPanel"), &QAction::triggered, this,
            [this] { FocusPanel(-1); });
    // The dividers between the panels, moved from the keyboard.
    const auto widen = [this](int panel, int by) {
        // Sizes are in the splitter's order: 0 the channel list, 1 the plot, 2 the values table.
        // The width given to a side panel comes from the plot, and the other side panel keeps its
        // own.
        QList<int> sizes = m_splitter->sizes();
        // A panel cannot go below zero, nor the plot below its minimum. With a plot of 410 and a
        // minimum of 400, a step of 40 moves 10; a panel of 25 narrowed by 40 gives up 25 and ends
        // at 0.
        const int moved = std::clamp(by, -sizes[panel], sizes[1] - m_plot->minimumWidth());
        sizes[panel] += moved;
        sizes[1] -= moved;
        m_splitter->setSizes(sizes);
        // Tells ArrangePanels that the user chose these widths, so it leaves them alone while the
        // plot has its half of the window.
        m_dividersMoved = true;
    };
    constexpr int kStep = 40;
    // The entries copy widen, since the local one is gone by the time they are chosen; the copy
    // holds nothing but the window's pointer.
    panels->addAction(tr("&Wider Channel List"), this, [widen] { widen(0, kStep); })
        ->setObjectName(QStringLiteral("widerChannels"));
    panels->addAction(tr("N&arrower Channel List"), this, [widen] { widen(0, -kStep); })
        ->setObjectName(QStringLiteral("narrowerChannels"));
    panels->addAction(tr("W&ider Values Table"), this, [widen] { widen(2, kStep); })
        ->setObjectName(QStringLiteral("widerValues"));
    panels->addAction(tr("Na&rrower Values Table"), this, [widen] { widen(2, -kStep); })
        ->setObjectName(QStringLiteral("narrowerValues"));

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    connect(AddCommand(help, K::Keys, tr("&Keys"), "keys"), &QAction::triggered, this, &ViewerWindow::ShowKeys);
    help->addAction(tr("&About KX470 Viewer"), this, &ViewerWindow::ShowAbout)->setObjectName(QStringLiteral("about"));

    // Zoom, pan and cursor B's keys act on the plot while it has the focus (where the arrows
    // move cursor A); the channel list and the table keep their own arrows, + and -.
    for (QAction* a : {zoomIn, zoomOut, left, right, moveBLeft, moveBRight, addMark}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // AddCommand also put the action on the window. With the context set above, focus anywhere
        // inside the window, the channel list and the table included, would then trigger it; on
        // the plot alone it answers only there.
        removeAction(a);
    }
    m_plot->addActions({zoomIn, zoomOut, left, right, moveBLeft, moveBRight, addMark});
    QToolBar* tools = addToolBar(tr("Tools"));
    tools->setObjectName(QStringLiteral("toolbar"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The toolbar shows the same action objects as the menus, so enabling or disabling one, as
    // UpdateHistoryActions does, changes the button and the menu entry together.
    tools->addActions({open, exportPicture});
    tools->addSeparator();
    tools->addActions({fit, zoomIn, zoomOut, ActionFor(K::Back), ActionFor(K::Forward)});
}

// Before CreateActions has made the two actions this does nothing, as ActionFor then gives null
// and the plot is not asked.
void ViewerWindow::UpdateHistoryActions() {
    if (QAction* back = ActionFor(KeyCommand::Back)) back->setEnabled(m_plot->CanGoBack());
    if (QAction* forward = ActionFor(KeyCommand::Forward)) forward->setEnabled(m_plot->CanGoForward());
}

// Asks the plot for an axis and then sets the check marks by what the plot really uses. Where run
// time is wanted but goes backwards in the file, the view's axis stays Record: that entry is
// checked and the message tells why.
void ViewerWindow::SetXAxis(plot::XAxis axis, bool clock) {
    m_plot->SetWantedAxis(axis);
    m_plot->SetClockShown(clock);
    // Read only after SetWantedAxis, since the plot may settle on another axis than the one
    // wanted.
    const bool byRecord = m_plot->View().axis == plot::XAxis::Record;
    m_byRecord->setChecked(byRecord);
    // The clock stays asked for while a file without one is shown, and comes back with the next.
    m_byClock->setChecked(!byRecord && clock);
    m_byRunTime->setChecked(!byRecord && !clock);
    // Without a file there are no records to explain, so a difference is passed over in silence.
    if (m_columns && axis != m_plot->View().axis)
        statusBar()->showMessage(tr("The run time goes backwards in this file: it is shown by record."), 8000);
}

void ViewerWindow::SetCursorBHere() {
    if (!m_columns) return;
    // A false answer means there is no cursor A to take the place from.
    if (!m_plot->SetCursorBAtA())
        statusBar()->showMessage(tr("Put cursor A on a record first: click, or Right."), 5000);
}

void ViewerWindow::ClearCursorB() {
    // Where there is no B the plot is not called at all.
    if (m_columns && m_plot->CursorB()) m_plot->SetCursorB(std::nullopt);
}

void ViewerWindow::SwapCursors() {
    if (!m_columns) return;
    if (!m_plot->SwapCursors()) statusBar()->showMessage(tr("Swapping needs cursors A and B."), 5000);
}

void ViewerWindow::ShowKeys() {
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("keysDialog"));
    dialog.setWindowTitle(tr("Keys - %1").arg(AppTitle()));
    // One row for each entry of ViewerKeys, so the loop below fills the table exactly.
    auto* table = new QTableWidget(static_cast<int>(ViewerKeys().size()), 2);
    table->setObjectName(QStringLiteral("keysTable"));
    table->setAccessibleName(tr("Keys"));
    table->setHorizontalHeaderLabels({tr("Mouse or key"), tr("Does")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab would otherwise step from cell to cell; this way it leaves the table and reaches the
    // Close button.
    table->setTabKeyNavigation(false);
    table->setWordWrap(true);
    table->setTextElideMode(Qt::ElideNone);
    int row = 0;
    for (const KeyHelp& help : ViewerKeys()) {
        table->setItem(row, 0, new QTableWidgetItem(help.keys));
        table->setItem(row, 1, new QTableWidgetItem(help.does));
        ++row;
    }
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Row heights follow the wrapped text. With eliding off and the second column stretched, long
    // descriptions are shown in full over several lines.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // Close has the reject role in a button box, so it arrives as rejected and not as accepted.
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(table);
    layout->addWidget(buttons);
    // Never larger than the window itself: a window of 800 by 700 gives a dialog of 800 by 600.
    dialog.resize(std::min(900, width()), std::min(600, height()));
    table->setFocus();
    dialog.exec();
}

void ViewerWindow::ShowAbout() {
    const QString version = QApplication::applicationVersion();
    // The space belongs to the version, so without one the name stands alone with no blank after
    // it.
    QMessageBox::about(this, tr("About %1").arg(AppTitle()),
                       tr("%1%2\n\nPlots the records of a kx470 data logger's CSV file: zoom and pan, cursors A and "
                          "B with the values and the statistics between them, reports and pictures.\n\nFree "
                          "software under the GNU General Public License, version 3 or later.")
                           .arg(AppTitle(), version.isEmpty() ? QString() : QLatin1Char(' ') + version));
}

// Moves the focus step places along the list of panels that can be reached now, going round at
// both ends. The list is built anew at each call, because docks and the find bar come and go.
void ViewerWindow::FocusPanel(int step) {
    // The channel list, the plot and the table, the excursions and the marks where they are
    // shown, then the find bar where it is open.
    std::vector<QWidget*> panels = {m_channels, m_plot, m_table};
    // A dock that is not visible is left out, so the focus cannot go to a panel the user does not
    // see.
    for (QDockWidget* dock : {m_excursionsDock, m_marksDock}) {
        if (dock->isVisible()) panels.push_back(dock->widget());
    }
    // The value field is disabled at times and could not take the focus then, so m_findWhat stands
    // in for it.
    if (m_findBar->isVisible())
        panels.push_back(m_findValue->isEnabled() ? static_cast<QWidget*>(m_findValue) : m_findWhat);
    const auto n = static_cast<int>(panels.size());
    int at = -1;
    for (int i = 0; i < n; ++i) {
        const QWidget* focus = QApplication::focusWidget();
        // A panel counts as focused when the focus is on it or on a child. The find bar was pushed
        // last, so for the last entry any control within the open bar counts too, not just the one
        // listed.
        if (focus &&
            (focus == panels[static_cast<std::size_t>(i)] || panels[static_cast<std::size_t>(i)]->isAncestorOf(focus) ||
             (i == n - 1 && m_findBar->isVisible() && m_findBar->isAncestorOf(focus)))) {
            at = i;
        }
    }
    // The remainder of a negative number is negative in C++, hence the added n: with 3 panels, at
    // 0 and step -1, (-1 + 3) % 3 gives 2. With the focus on none of them, a step forward starts
    // at the first panel and a step back at the last.
    const int next = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
    QWidget* panel = panels[static_cast<std::size_t>(next)];
    // Where only one side panel fits, the one the focus goes to is shown in the other's place.
    const int index = panel == m_channels ? 0 : panel == m_table ? 2 : -1;
    // The index is -1 for the plot, the docks and the find bar, which have no width to trade; the
    // test for that must come before the sizes are read.
    if (index >= 0 && m_splitter->sizes()[index] == 0) {
        QList<int> sizes = m_splitter->sizes();
        // The other side panel is 2 - index. Widths of 0, 700, 250 become 250, 700, 0 when the
        // focus goes to the channel list, and the plot keeps its 700.
        std::swap(sizes[index], sizes[2 - index]);
        m_splitter->setSizes(sizes);
    }
    panel->setFocus(Qt::ShortcutFocusReason);
}

// Measures what the side panels need, lets the free function of the same name divide the width,
// and puts the result on the splitter.
void ViewerWindow::ArrangePanels() {
    const QList<int> sizes = m_splitter->sizes();
    // Three panels have two handles between them, and the handles' width is not for the panels to
    // share.
    const int total = m_splitter->width() - 2 * m_splitter->handleWidth();
    // There is nothing to divide before the splitter has a width.
    if (total <= 0) return;
    // The plot keeps at least half of the width; where the user moved the dividers, nothing
    // else changes.
    const int plotLeast = (width() + 1) / 2;
    // Half is taken of the window and rounded up: 1001 gives 501. If the plot is narrower than
    // that, the panels are arranged anew even though the user had moved the dividers.
    if (m_dividersMoved && sizes[1] >= plotLeast) return;
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_channels);
    // The first column, the frame on both sides and a vertical scroll bar, whose room is counted
    // even when it is not shown, so that its coming does not cover the names.
    const int channelsWanted = m_channels->header()->sectionSize(0) + 2 * m_channels->frameWidth() + scrollBar;
    const PanelWant channels{channelsWanted, channelsWanted};
    // The row headings and the first column of values are the least with which the table is of
    // use.
    const int valuesLeast =
        m_table->verticalHeader()->sizeHint().width() + m_table->columnWidth(0) + 2 * m_table->frameWidth() + scrollBar;
    // The wish must not be below the least: a full width of 150 with a least of 180 makes both
    // 180.
    const PanelWant values{std::max(m_table->FullWidth(), valuesLeast), valuesLeast};
    // Names the side panel to keep where there is room for only one. The focus decides, so a
    // resize does not take away the channel list while it is being used.
    const AlonePanel alone = m_channels->hasFocus() ? AlonePanel::Channels : AlonePanel::Values;
    // The qualified name is needed: inside the class the plain one finds this member, which takes
    // no arguments.
    const PanelSizes s = viewer::ArrangePanels(total, plotLeast, channels, values, alone);
    m_splitter->setSizes({s.channels, s.plot, s.values});
}

}  // namespace kx470::viewer
