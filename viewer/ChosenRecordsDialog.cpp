// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/ChosenRecordsDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace kx470::viewer {

namespace {

// Asks for one record number per file and closes on OK only when each file has the record typed
// for it. The constructor makes one spin box per file in the order of m_files, so an index means
// the same file in m_files, in m_fields and in what Records() returns. OK goes to accept(), which
// reads the fields through Records() and either shows a refusal and stays open or lets QDialog
// close.
QString RecordCount(std::size_t n) {
    return n == 1 ? ChosenRecordsDialog::tr("1 record") : ChosenRecordsDialog::tr("%1 records").arg(n);
}

}  // namespace

ChosenRecordsDialog::ChosenRecordsDialog(const std::vector<File>& files, QWidget* parent)
    : QDialog(parent), m_files(files) {
    setObjectName(QStringLiteral("chosenRecordsDialog"));
    setWindowTitle(tr("Align by Chosen Records"));
    auto* explain =
        new QLabel(tr("The records that are to coincide, one for each file (from 1, as the readout "
                      "counts). Offered: the records at cursor A."));
    explain->setWordWrap(true);
    auto* form = new QFormLayout;
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        auto* field = new QSpinBox;
        // Any number can be typed: one a file does not have is refused with the reason.
        field->setRange(1, std::numeric_limits<int>::max());
        // The suggestion is a size_t but the field holds an int, so it is clamped before the cast:
        // 0 becomes 1, and a number beyond int's range becomes int's maximum instead of wrapping.
        field->setValue(
            static_cast<int>(std::clamp<std::size_t>(m_files[i].suggested, 1, std::numeric_limits<int>::max())));
        field->setObjectName(QStringLiteral("chosenRecord%1").arg(i + 1));
        field->setAccessibleName(tr("Record of %1").arg(m_files[i].name));
        const QString count = tr("%1 in the file").arg(RecordCount(m_files[i].records));
        field->setAccessibleDescription(count);
        field->setToolTip(count);
        QString label = m_files[i].name;
        // In a label a single & marks the Alt key, so one in the name is doubled to show as
        // itself: "a&b" as the second file becomes "&2 a&&b:", which reads "2 a&b:" and answers to
        // Alt+2.
        label.replace(QLatin1Char('&'), QLatin1String("&&"));
        // The first nine fields are reached with Alt and their number.
        form->addRow(i < 9 ? QStringLiteral("&%1 %2:").arg(i + 1).arg(label) : label + QLatin1Char(':'), field);
        m_fields.push_back(field);
    }
    m_refusal = new QLabel;
    m_refusal->setObjectName(QStringLiteral("chosenRecordsRefusal"));
    m_refusal->setWordWrap(true);
    m_refusal->setAccessibleName(tr("Why the records were refused"));
    m_refusal->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &ChosenRecordsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explain);
    layout->addLayout(form);
    layout->addWidget(m_refusal);
    layout->addWidget(buttons);
    // As tall as the wrapped texts need, the refusal's too once it shows.
    explain->setMinimumWidth(explain->fontMetrics().averageCharWidth() * 48);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (!m_fields.empty()) {
        m_fields.front()->selectAll();
        m_fields.front()->setFocus();
    }
}

std::vector<std::size_t> ChosenRecordsDialog::Records() const {
    std::vector<std::size_t> records;
    for (const QSpinBox* field : m_fields) records.push_back(static_cast<std::size_t>(field->value()));
    return records;
}

// isVisible() is also false while the dialog itself is not on the screen, so the text can be had
// only while the refusal is really showing.
QString ChosenRecordsDialog::Refusal() const { return m_refusal->isVisible() ? m_refusal->text() : QString(); }

void ChosenRecordsDialog::accept() {
    const std::vector<std::size_t> records = Records();
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        // Records count from 1, so a file's number of records is also its last valid one: of 100
        // records, 100 passes and 101 is refused. A file without records refuses every number, as
        // the field starts at 1.
        if (records[i] <= m_files[i].records) continue;
        m_refusal->setText(m_files[i].records == 0
                               ? tr("%1 has no records: it cannot be aligned by a record.").arg(m_files[i].name)
                               : tr("%1 has %2, not record %3.")
                                     .arg(m_files[i].name, RecordCount(m_files[i].records))
                                     .arg(records[i]));
        m_refusal->show();
        m_fields[i]->selectAll();
        m_fields[i]->setFocus();
        // Only the first file that fails is reported; a later one comes up at the next OK.
        return;
    }
    QDialog::accept();
}

}  // namespace kx470::viewer
