// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer window's dialogs for what a file's records do not say: the time base, the clock,
// the installation's profile.
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <chrono>
#include <optional>
#include <string>

#include "measure/Clock.h"
#include "measure/TimeBase.h"
#include "viewer/FileNames.h"
#include "viewer/PlotWidget.h"
#include "viewer/ViewerWindow.h"

namespace kx470::viewer {

namespace {

// Runs the modal dialogs in which the user supplies the time base, the clock and the profile. For
// the first two, typed text goes through a parser in measure, and the result goes to
// SetFileTimeBase or SetFileClock; their Reset button passes nullopt instead. Text that does not
// parse leaves the old value in force and is explained in the status bar. The profile needs no
// open log: its path goes to UseProfile, and a failure is shown in a message box. Utf8 turns the
// std::string texts of measure into Qt strings.
QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

void ViewerWindow::OnTimeBase() {
    if (!HaveFile()) return;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("timeBaseDialog"));
    dialog.setWindowTitle(tr("Time Base"));
    auto* explain = new QLabel(tr("What one count of the logger's run time is, in seconds. In force now: %1.")
                                   .arg(TimeBaseText(m_facts.timeBase)));
    explain->setWordWrap(true);
    // The field starts from the value in the settings, or from the default time base if there is
    // none. The label above it shows m_facts.timeBase, the one in force, so the two can differ.
    auto* seconds = new QLineEdit(Utf8(m_settings.timeBase.value_or(measure::TimeBase()).SecondsText()));
    seconds->setObjectName(QStringLiteral("timeBaseSeconds"));
    seconds->setAccessibleName(tr("Seconds per count"));
    auto* form = new QFormLayout;
    form->addRow(tr("&Seconds per count:"), seconds);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Reset);
    buttons->button(QDialogButtonBox::Reset)->setText(tr("&Default (1 s)"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A Reset button emits neither accepted nor rejected, so its click has to close the dialog
    // itself. exec() then returns Accepted as it does for OK, and only this flag tells the two
    // apart.
    bool reset = false;
    connect(buttons->button(QDialogButtonBox::Reset), &QPushButton::clicked, &dialog, [&] {
        reset = true;
        dialog.accept();
    });
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(explain);
    layout->addLayout(form);
    layout->addWidget(buttons);
    seconds->selectAll();
    seconds->setFocus();
    if (dialog.exec() != QDialog::Accepted) return;
    // Tested before the field is parsed, so that whatever was typed cannot stop a return to the
    // default.
    if (reset) {
        SetFileTimeBase(std::nullopt);
        return;
    }
    const measure::TimeBaseParse parsed = measure::ParseTimeBase(seconds->text().trimmed().toStdString());
    if (!parsed.value) {
        statusBar()->showMessage(tr("The time base was not changed: %1").arg(Utf8(parsed.error)), 10000);
        return;
    }
    SetFileTimeBase(parsed.value);
}

void ViewerWindow::OnSetClock() {
    // HaveFile comes first because it guards the use of m_columns. A log without records has none
    // to tie a time to, so no dialog opens.
    if (!HaveFile() || m_columns->size() == 0) return;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("clockDialog"));
    dialog.setWindowTitle(tr("Set Clock"));
    auto* explain =
        new QLabel(tr("The logger keeps no clock. Say when one record was, and every record on the same "
                      "run of the run time gets its date and time."));
    explain->setWordWrap(true);
    auto* byHand = new QRadioButton(tr("&Record, and its date and time (ISO 8601 with the offset):"));
    byHand->setObjectName(QStringLiteral("clockByHand"));
    // Cursor A's record is offered, or the first one. The index is zero-based and the field
    // one-based, so index 0 appears as 1.
    const std::size_t suggested = m_plot->CursorA().value_or(0);
    auto* record = new QLineEdit(QString::number(suggested + 1));
    record->setObjectName(QStringLiteral("clockRecord"));
    record->setAccessibleName(tr("Record number"));
    // Rounded down to whole seconds so that the suggested time has no fraction to edit, then cast
    // back to the nanoseconds that Instant holds.
    const measure::Instant now = std::chrono::time_point_cast<std::chrono::nanoseconds>(
        std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
    // Only a time that was set by hand is offered again. If the clock came from the file's
    // modification time, the field shows the present time.
    auto* when = new QLineEdit(Utf8(m_settings.clock && m_settings.clock->source == measure::ClockSource::Hand
                                        ? measure::FormatIsoLocal(m_settings.clock->instant)
                                        : measure::FormatIsoLocal(now)));
    when->setObjectName(QStringLiteral("clockTime"));
    when->setAccessibleName(tr("Date and time"));
    auto* byMtime =
        new QRadioButton(tr("The &last record was at the file's modification time (the logger ran until it was read)"));
    byMtime->setObjectName(QStringLiteral("clockByMtime"));
    // Without m_file there is no file whose modification time could be used.
    byMtime->setEnabled(!m_file.empty());
    (m_settings.clock && m_settings.clock->source == measure::ClockSource::FileModificationTime ? byMtime : byHand)
        ->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Reset);
    buttons->button(QDialogButtonBox::Reset)->setText(tr("&No Clock"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    bool clear = false;
    connect(buttons->button(QDialogButtonBox::Reset), &QPushButton::clicked, &dialog, [&] {
        clear = true;
        dialog.accept();
    });
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(explain);
    // Adding both radio buttons to the dialog's layout makes them children of the same parent, and
    // that is what lets Qt keep only one of them checked.
    layout->addWidget(byHand);
    auto* form = new QFormLayout;
    form->addRow(tr("Record:"), record);
    form->addRow(tr("Date and time:"), when);
    layout->addLayout(form);
    layout->addWidget(byMtime);
    layout->addWidget(buttons);
    when->setFocus();
    if (dialog.exec() != QDialog::Accepted) return;
    if (clear) {
        SetFileClock(std::nullopt);
        return;
    }
    // Read as --clock reads it, so that the window and the command line agree.
    const std::string option =
        byMtime->isChecked() ? std::string("last=mtime")
                             : (record->text().trimmed() + QLatin1Char('=') + when->text().trimmed()).toStdString();
    // By hand, the option is the record number, an equals sign and the time, for example
    // "5=2026-03-29T03:00:00+02:00". The two fields are not checked separately; the parser judges
    // them together.
    const measure::ClockOptionParse parsed = measure::ParseClockOption(option);
    if (!parsed.value) {
        statusBar()->showMessage(tr("The clock was not set: %1").arg(Utf8(parsed.error)), 10000);
        return;
    }
    // Parsing looks at the text alone. This second step gets the number of records and the file,
    // so an option that is well formed can still be turned down here.
    const measure::AnchorResult anchor = measure::ResolveClockOption(*parsed.value, m_columns->size(), m_file);
    if (!anchor.anchor) {
        statusBar()->showMessage(tr("The clock was not set: %1").arg(Utf8(anchor.error)), 10000);
        return;
    }
    SetFileClock(anchor.anchor);
}

void ViewerWindow::OnProfile() {
    // The dialog opens in the directory of the profile in use. With no profile the start is empty,
    // and the choice is left to Qt.
    const QString start = m_profilePath.empty() ? QString() : QFileInfo(Utf8(m_profilePath)).absolutePath();
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Profile"), start, tr("Profiles (*.json);;All Files (*)"));
    if (path.isEmpty()) return;
    const std::optional<std::string> name = LocalFileName(path);
    // UseProfile returns an error text, empty on success, so a name that cannot be converted is
    // reported by the same path as a profile that is refused.
    const QString failed = name ? UseProfile(*name) : UnrepresentableNameMessage(path);
    if (!failed.isEmpty()) {
        QMessageBox::warning(this, AppTitle(), tr("The profile cannot be used.\n\n%1").arg(failed));
        return;
    }
    statusBar()->showMessage(tr("Profile %1 in use").arg(QFileInfo(path).fileName()), 8000);
}

}  // namespace kx470::viewer
