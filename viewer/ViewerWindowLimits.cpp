// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer window and the profile's limits: the Excursions panel, the find bar's excursions,
// and cursors A and B put on a range of records.
#include <QAction>
#include <QDockWidget>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

#include "plot/RecordX.h"
#include "viewer/Channels.h"
#include "viewer/ExcursionsPanel.h"
#include "viewer/PlotWidget.h"
#include "viewer/ViewerWindow.h"

namespace kx470::viewer {

QDockWidget* ViewerWindow::AddPanelDock(QWidget* panel, const QString& title, const char* name) {
    auto* dock = new QDockWidget(title, this);
    dock->setObjectName(QString::fromLatin1(name));
    dock->setAccessibleName(title);
    // Closed and opened from the View menu; the window's layout stays as it is otherwise.
    dock->setFeatures(QDockWidget::DockWidgetClosable);
    dock->setAllowedAreas(Qt::BottomDockWidgetArea);
    dock->setWidget(panel);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    dock->hide();
    // Sized once the dock is laid out; whether it is shown is kept with the window's settings.
    connect(dock->toggleViewAction(), &QAction::toggled, this, [this](bool shown) {
        if (shown) QTimer::singleShot(0, this, &ViewerWindow::ShareDocks);
    });
    return dock;
}

void ViewerWindow::ShareDocks() {
    // Room for about ten rows, at most a third of the window: the plot keeps most of it.
    const int rows = std::min(12 * fontMetrics().height(), height() / 3);
    QList<QDockWidget*> shown;
    for (QDockWidget* dock : {m_excursionsDock, m_marksDock}) {
        if (dock->isVisible()) shown << dock;
    }
    if (shown.isEmpty()) return;
    resizeDocks({shown.front()}, {rows}, Qt::Vertical);
    // Side by side, the excursions as wide as their columns once they have some (the first
    // time only: after that the divider stays where the user put it), the marks the rest.
    if (shown.size() < 2 || m_excursionsFitted || !m_fileCheck) return;
    m_excursionsFitted = true;
    const int wanted = std::min(m_excursions->sizeHint().width(), width() * 2 / 3);
    resizeDocks(shown, {wanted, width() - wanted}, Qt::Horizontal);
}

void ViewerWindow::CreateExcursionsPanel() {
    m_excursions = new ExcursionsPanel;
    m_excursions->setObjectName(QStringLiteral("excursions"));
    m_excursionsDock = AddPanelDock(m_excursions, tr("Excursions"), "excursionsDock");
    m_excursionsDock->toggleViewAction()->setText(tr("&Excursions"));
    m_excursionsDock->toggleViewAction()->setObjectName(QStringLiteral("excursionsShown"));
    m_excursionsDock->toggleViewAction()->setToolTip(
        tr("Where the records leave the profile's limits, of the file or the view"));
    connect(m_excursions, &ExcursionsPanel::scopeChanged, this, &ViewerWindow::UpdateExcursions);
    connect(m_excursions, &ExcursionsPanel::excursionChosen, this, &ViewerWindow::GoToExcursion);
    // The view's list is made again as the view moves, while it is shown.
    connect(m_plot, &PlotWidget::viewChanged, this, [this] {
        if (m_excursions->CurrentScope() == ExcursionsPanel::Scope::View && m_excursionsDock->isVisible())
            UpdateExcursions();
    });
    connect(m_excursionsDock->toggleViewAction(), &QAction::toggled, this, [this](bool shown) {
        if (shown) UpdateExcursions();
    });
}

void ViewerWindow::UpdateLimitCheck() {
    m_fileCheck.reset();
    if (m_columns && !m_facts.limits.empty()) {
        m_fileCheck = measure::CheckLimits(*m_columns, m_facts.limits, 0, m_columns->size(), m_facts.timeBase.timeBase);
        m_excursions->FitColumns(*m_fileCheck, m_facts.names);
        if (!m_excursionsFitted) QTimer::singleShot(0, this, &ViewerWindow::ShareDocks);
    }
    UpdateExcursions();
}

void ViewerWindow::UpdateExcursions() {
    if (!m_columns) {
        m_excursions->ShowNone(tr("Open a log file first."));
    } else if (!m_profile) {
        m_excursions->ShowNone(tr("No limits: choose a profile that sets some (View > Profile...)."));
    } else if (m_facts.limits.empty()) {
        m_excursions->ShowNone(tr("The profile sets no limits."));
    } else if (m_excursions->CurrentScope() == ExcursionsPanel::Scope::File) {
        m_excursions->ShowCheck(*m_fileCheck, m_facts.names);
    } else {
        const auto [first, last] = RecordsInView(*m_columns, m_plot->View());
        m_excursions->ShowCheck(
            measure::CheckLimits(*m_columns, m_facts.limits, first, last, m_facts.timeBase.timeBase), m_facts.names);
    }
}

void ViewerWindow::ShowRecords(std::size_t first, std::optional<std::size_t> last) {
    if (!m_columns || first >= m_columns->size() || (last && (*last >= m_columns->size() || *last < first))) return;
    const plot::RecordX rx(*m_columns, m_plot->View().axis);
    const double x0 = rx.At(first);
    const double x1 = rx.At(last.value_or(first));
    render::PlotView v = m_plot->View();
    const double width = v.x1 - v.x0;
    if (x0 < v.x0 || x1 >= v.x1) {
        // The same zoom where the records fit in it with room to spare, else just wide enough.
        if (x1 - x0 < 0.8 * width) {
            v.x0 = (x0 + x1 - width) / 2;
            v.x1 = v.x0 + width;
        } else {
            const double margin = std::max((x1 - x0) / 8, 1.0);  // a tenth of the view: A needs no pan
            v.x0 = x0 - margin;
            v.x1 = x1 + margin;
        }
        m_plot->RememberView();
        m_plot->SetView(v);
    }
    m_plot->SetCursorB(last);
    m_plot->SetCursorA(first);
}

void ViewerWindow::GoToExcursion(const measure::Excursion& excursion) {
    // A and B on the excursion, even where it is one record.
    ShowRecords(excursion.first, excursion.last);
}

bool ViewerWindow::FindExcursion(std::size_t channel, bool forward) {
    const QString name = ChannelName(channel);
    const measure::ChannelCheck* check = m_fileCheck ? m_fileCheck->Of(channel) : nullptr;
    if (!check) {
        statusBar()->showMessage(
            m_profile ? tr("The profile sets no limits for %1.").arg(name)
                      : tr("%1 has no limits: choose a profile that sets some (View > Profile...).").arg(name),
            8000);
        return false;
    }
    const std::optional<std::size_t> a = m_plot->CursorA();
    const measure::Excursion* found =
        forward ? measure::NextExcursion(*check, a) : measure::PreviousExcursion(*check, a);
    if (!found) {
        statusBar()->showMessage(!a        ? tr("%1 stays within its limits in this file.").arg(name)
                                 : forward ? tr("%1 does not leave its limits after record %2.").arg(name).arg(*a + 1)
                                           : tr("%1 does not leave its limits before record %2.").arg(name).arg(*a + 1),
                                 8000);
        return false;
    }
    statusBar()->showMessage(
        tr("%1 %2 %3 %4 from record %5 to %6, %7.")
            .arg(name, found->side == measure::LimitSide::Below ? tr("below") : tr("above"),
                 QString::fromStdString(measure::FormatLimit(channel, found->limit)), UnitOf(channel))
            .arg(found->first + 1)
            .arg(found->last + 1)
            .arg(QString::fromStdString(measure::SpanClockText(found->durationCounts, m_fileCheck->timeBase))),
        8000);
    m_plot->SetCursorA(found->first);
    return true;
}

}  // namespace kx470::viewer
