// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/MarksPanel.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kx470::viewer {

// Lists marks in a two-column table, or shows a hint label in its place when there is nothing to
// list. ShowMarks rebuilds the rows and fills m_indices, which ties each row to a mark's index in
// the caller's vector. A click, an activation or Delete looks its row up there and emits that
// index. The panel changes neither the view nor the marks itself, so the rows stay as they are
// until ShowMarks is called again.
MarksPanel::MarksPanel(QWidget* parent) : QWidget(parent) {
    setAccessibleName(tr("Marks"));
    m_empty =
        new QLabel(tr("No marks. Press M in the plot to mark cursor A's record, or the records from A to B, "
                      "with a note."));
    m_empty->setObjectName(QStringLiteral("marksEmpty"));
    m_empty->setWordWrap(true);
    m_list = new QTableWidget(0, 2);
    m_list->setObjectName(QStringLiteral("marksList"));
    m_list->setAccessibleName(tr("Marks list"));
    m_list->setAccessibleDescription(tr("Enter goes to a mark, Delete removes it"));
    m_list->setHorizontalHeaderLabels({tr("Records"), tr("Note")});
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the next widget instead of walking its cells.
    m_list->setTabKeyNavigation(false);
    m_list->setWordWrap(false);
    m_list->installEventFilter(this);
    const auto choose = [this](const QModelIndex& index) {
        if (index.row() >= 0 && index.row() < static_cast<int>(m_indices.size()))
            emit markChosen(m_indices[static_cast<std::size_t>(index.row())]);
    };
    connect(m_list, &QAbstractItemView::clicked, this, choose);
    connect(m_list, &QAbstractItemView::activated, this, choose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(m_empty);
    layout->addWidget(m_list, 1);
    // Starts in the empty state, so visibility, focus and description agree before the first marks
    // come.
    ShowMarks({}, 0);
}

QSize MarksPanel::sizeHint() const { return {32 * fontMetrics().averageCharWidth(), QWidget::sizeHint().height()}; }

// isHidden() tells of the label's own state; isVisible() would also be false while the whole panel
// is closed.
QString MarksPanel::EmptyText() const { return m_empty->isHidden() ? QString() : m_empty->text(); }

void MarksPanel::ShowMarks(const std::vector<measure::Mark>& marks, std::size_t recordCount) {
    // Read before the row count changes, as dropping rows can move the current one.
    const int current = m_list->currentRow();
    m_indices.clear();
    for (std::size_t i = 0; i < marks.size(); ++i) {
        // With 10 records a mark on 7 to 9 stays and one on 7 to 10 goes. Indices still count the
        // marks left out.
        if (marks[i].last < recordCount) m_indices.push_back(i);
    }
    m_list->setRowCount(static_cast<int>(m_indices.size()));
    for (int row = 0; row < m_list->rowCount(); ++row) {
        const measure::Mark& m = marks[m_indices[static_cast<std::size_t>(row)]];
        const QString records =
            m.first == m.last ? QString::number(m.first + 1) : tr("%1 to %2").arg(m.first + 1).arg(m.last + 1);
        m_list->setItem(row, 0, new QTableWidgetItem(records));
        m_list->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(m.note)));
    }
    const bool any = !m_indices.empty();
    m_empty->setVisible(!any);
    m_list->setVisible(any);
    setFocusProxy(any ? m_list : nullptr);
    // The empty state can still be reached, and is read out.
    setFocusPolicy(any ? Qt::NoFocus : Qt::StrongFocus);
    setAccessibleDescription(any ? QString() : m_empty->text());
    if (any) {
        m_list->resizeColumnToContents(0);
        // With no current row (-1) this picks row 0. After the last of 5 rows is removed, 4
        // becomes 3, so Delete can be pressed again.
        m_list->setCurrentCell(std::clamp(current, 0, m_list->rowCount() - 1), 0);
    }
}

bool MarksPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        const int row = m_list->currentRow();
        if (row >= 0 && row < static_cast<int>(m_indices.size())) {
            emit markRemoved(m_indices[static_cast<std::size_t>(row)]);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kx470::viewer
