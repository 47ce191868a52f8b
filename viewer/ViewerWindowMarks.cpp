// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer window's marks: a record or a range of records with a short note, added at the
// cursors (M in the plot), listed in the Marks panel, drawn in the plot and kept in the file's
// settings beside it.
#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QVBoxLayout>

#include "viewer/MarksPanel.h"
#include "viewer/PlotWidget.h"
#include "viewer/ViewerWindow.h"

namespace kx470::viewer {

namespace {

// Turns the zero-based record numbers of a mark into the one-based ones the user sees: first and
// last both 4 give "record 5", 4 and 9 give "records 5 to 10".
QString RecordsText(const measure::Mark& m) {
    return m.first == m.last ? QObject::tr("record %1").arg(m.first + 1)
                             : QObject::tr("records %1 to %2").arg(m.first + 1).arg(m.last + 1);
}

}  // namespace

void ViewerWindow::CreateMarksPanel() {
    m_marks = new MarksPanel;
    m_marks->setObjectName(QStringLiteral("marks"));
    m_marksDock = AddPanelDock(m_marks, tr("Marks"), "marksDock");
    m_marksDock->toggleViewAction()->setText(tr("&Marks"));
    m_marksDock->toggleViewAction()->setObjectName(QStringLiteral("marksShown"));
    m_marksDock->toggleViewAction()->setToolTip(tr("The file's marks and their notes"));
    connect(m_marks, &MarksPanel::markChosen, this, &ViewerWindow::GoToMark);
    // The index comes from the panel and is used as it is on m_settings.marks, so the panel must
    // keep its entries matched to that list's order.
    connect(m_marks, &MarksPanel::markRemoved, this,
            [this](std::size_t index) { statusBar()->showMessage(RemoveMark(index), 15000); });
}

// Hands the marks in m_settings to the panel, the plot and the report. Whatever changes
// m_settings.marks has to call this afterwards, as AddMark and RemoveMark do, or the three go on
// with the old list.
void ViewerWindow::ShowMarks() {
    const std::size_t records = m_columns ? m_columns->size() : 0;
    m_marks->ShowMarks(m_settings.marks, records);
    m_plot->SetMarks(m_settings.marks);
    // The report lists the marks of records the file has, as they are now.
    m_facts.marks.clear();
    for (const measure::Mark& mark : m_settings.marks) {
        // With 100 records a mark of 90 to 99 is kept and one of 90 to 100 is left out. As first
        // is at most last, the one test of last covers both ends, and with no file records is 0
        // and nothing passes.
        if (mark.first <= mark.last && mark.last < records) m_facts.marks.push_back(mark);
    }
}

void ViewerWindow::OnAddMark() {
    if (!HaveFile()) return;
    const std::optional<std::size_t> a = m_plot->CursorA();
    if (!a) {
        statusBar()->showMessage(tr("Put cursor A on a record first: click, or Right."), 5000);
        return;
    }
    // Only for the wording of the label: AddMark reads the cursors again and makes the mark that
    // is kept. Without cursor B the range is A to A, one record.
    const measure::Mark where = measure::MarkBetween(*a, m_plot->CursorB().value_or(*a), std::string());
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("markDialog"));
    dialog.setWindowTitle(tr("Add Mark"));
    auto* note = new QLineEdit;
    note->setObjectName(QStringLiteral("markNote"));
    note->setAccessibleName(tr("Note"));
    note->setPlaceholderText(tr("relay clicked"));
    // This limits the typing only. AddMark still puts the text through NoteProblem, since it can
    // be called without the dialog.
    note->setMaxLength(static_cast<int>(measure::kMaxNoteCharacters));
    auto* label = new QLabel(tr("A &note for %1 (may be empty):").arg(RecordsText(where)));
    label->setBuddy(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(note);
    layout->addWidget(buttons);
    note->setFocus();
    // Cancel ends here with nothing changed. The dialog lives on the stack, and the widgets its
    // layout took over are deleted with it.
    if (dialog.exec() != QDialog::Accepted) return;
    statusBar()->showMessage(AddMark(note->text()), 15000);
}

// Returns the text for the status bar whether it worked or not. All checks come before the
// push_back, so a refusal leaves the marks as they were.
QString ViewerWindow::AddMark(const QString& note) {
    if (!m_columns) return tr("Open a log file first.");
    const std::optional<std::size_t> a = m_plot->CursorA();
    if (!a) return tr("Put cursor A on a record first: click, or Right.");
    const std::string text = note.trimmed().toStdString();
    if (const std::string problem = measure::NoteProblem(text); !problem.empty())
        return tr("The note %1: nothing was marked.").arg(QString::fromStdString(problem));
    m_settings.marks.push_back(measure::MarkBetween(*a, m_plot->CursorB().value_or(*a), text));
    ShowMarks();
    // The mark is in the list before SaveFileSettings runs, so it is there to be saved; the text
    // that call returns ends the message.
    return tr("Marked %1. %2").arg(RecordsText(m_settings.marks.back()), SaveFileSettings());
}

// An index past the end changes nothing and gives an empty text.
QString ViewerWindow::RemoveMark(std::size_t index) {
    if (index >= m_settings.marks.size()) return {};
    // A copy, not a reference: after the erase this place holds the next mark, or is past the end,
    // and the message still has to name the removed one.
    const measure::Mark removed = m_settings.marks[index];
    m_settings.marks.erase(m_settings.marks.begin() + static_cast<std::ptrdiff_t>(index));
    ShowMarks();
    return tr("The mark of %1 is removed. %2").arg(RecordsText(removed), SaveFileSettings());
}

// Shows the mark through ShowRecords, which does nothing when the range reaches past the file's
// records.
void ViewerWindow::GoToMark(std::size_t index) {
    if (index >= m_settings.marks.size()) return;
    const measure::Mark& m = m_settings.marks[index];
    // A mark of one record passes no last record, which takes cursor B away; a range puts A on its
    // first record and B on its last.
    ShowRecords(m.first, m.first == m.last ? std::nullopt : std::optional<std::size_t>(m.last));
}

}  // namespace kx470::viewer
