// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer window's ways to a record: the find bar and its searches, Go To.
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

#include "plot/MinMaxPyramid.h"
#include "viewer/Channels.h"
#include "viewer/PlotWidget.h"
#include "viewer/ViewerWindow.h"

namespace kx470::viewer {

// Leads the user to a record by search or by number, run time or clock time. FindNext and
// FindPrevious go through FindFromBar, which reads the bar's widgets, to Find, which picks the
// channel's values and leaves the search to FindIn or FindExcursion; OnGoTo ends in GoTo or
// GoToTime. SelectFindChannel keeps the channel that the bar searches. FindIn starts a crossing
// search at cursor A and moves A to the hit, so repeated searches walk through the file. This
// method must run after m_plot exists and before other methods touch the bar.
QWidget* ViewerWindow::CreateFindBar() {
    m_findBar = new QWidget;
    m_findBar->setObjectName(QStringLiteral("findBar"));
    auto* layout = new QHBoxLayout(m_findBar);
    layout->setContentsMargins(6, 3, 6, 3);
    m_findChannelLabel = new QLabel;
    m_findChannelLabel->setObjectName(QStringLiteral("findChannel"));
    m_findWhat = new QComboBox;
    m_findWhat->setObjectName(QStringLiteral("findWhat"));
    m_findWhat->setAccessibleName(tr("Find what"));
    // In the order of FindWhat.
    m_findWhat->addItems({tr("Lowest in view"), tr("Highest in view"), tr("Lowest in the file"),
                          tr("Highest in the file"), tr("Drops below"), tr("Rises above"), tr("Outside its limits")});
    m_findValue = new QLineEdit;
    m_findValue->setObjectName(QStringLiteral("findValue"));
    m_findValue->setPlaceholderText(tr("value"));
    m_findValue->setAccessibleName(tr("Find value"));
    // Lets through an optional minus, up to six digits and up to four decimals: "-12.5" can be
    // typed, "1e3" cannot. An empty field and a lone minus match too, so FindFromBar still has to
    // check the text.
    m_findValue->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]{0,6}(\\.[0-9]{0,4})?")), m_findValue));
    m_findValue->setMaximumWidth(m_findValue->fontMetrics().horizontalAdvance(QStringLiteral("-0000.00")) + 16);
    const auto crossing = [this] {
        // The row number is cast straight to FindWhat, so a new entry must take the same place in
        // the list and in the enumeration.
        const auto what = static_cast<FindWhat>(m_findWhat->currentIndex());
        return what == FindWhat::DropBelow || what == FindWhat::RiseAbove;
    };
    connect(m_findWhat, &QComboBox::currentIndexChanged, this,
            [this, crossing] { m_findValue->setEnabled(crossing()); });
    // The list was filled before the signal was connected, so the first state is set by hand. The
    // first entry needs no value, and the field starts disabled.
    m_findValue->setEnabled(crossing());
    connect(m_findValue, &QLineEdit::returnPressed, this, &ViewerWindow::FindNext);
    auto* previous = new QPushButton(tr("Previous"));
    previous->setObjectName(QStringLiteral("findPreviousButton"));
    previous->setToolTip(tr("Shift+F3"));
    previous->setAccessibleName(tr("Find previous"));
    connect(previous, &QPushButton::clicked, this, &ViewerWindow::FindPrevious);
    auto* next = new QPushButton(tr("Next"));
    next->setObjectName(QStringLiteral("findNextButton"));
    next->setToolTip(tr("F3"));
    next->setAccessibleName(tr("Find next"));
    connect(next, &QPushButton::clicked, this, &ViewerWindow::FindNext);
    auto* close = new QToolButton;
    close->setText(QStringLiteral("\u00d7"));
    close->setToolTip(tr("Close the find bar (Escape)"));
    close->setAccessibleName(tr("Close the find bar"));
    connect(close, &QToolButton::clicked, m_findBar, &QWidget::hide);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_findBar);
    // Escape acts only while the focus is inside the bar, which leaves the key free for the rest
    // of the window.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        // Hiding the bar takes the focus from its widgets, so it is given to the plot, where the
        // keyboard can go on being used.
        m_findBar->hide();
        m_plot->setFocus();
    });
    layout->addWidget(m_findChannelLabel);
    layout->addWidget(m_findWhat);
    layout->addWidget(m_findValue);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addStretch(1);
    layout->addWidget(close);
    m_findBar->hide();
    // An invalid channel sets the label's first text and clears the highlight. The label must
    // exist by now.
    SelectFindChannel(QVariant());
    return m_findBar;
}

// An invalid channel takes the highlight off the plot but leaves m_findChannel as it was, so
// searches go on in the channel chosen last. The label follows m_findChannel, not the argument,
// and asks for a channel only until one has been chosen.
void ViewerWindow::SelectFindChannel(const QVariant& channel) {
    if (channel.isValid()) m_findChannel = static_cast<std::size_t>(channel.toInt());
    // The selected channel stands out in the plot: on top, thicker, the others dimmed.
    m_plot->SetHighlighted(channel.isValid() ? std::optional<std::size_t>(static_cast<std::size_t>(channel.toInt()))
                                             : std::nullopt);
    m_findChannelLabel->setText(m_findChannel ? tr("Find in %1:").arg(ChannelLabel(*m_findChannel, m_facts.names))
                                              : tr("Find: select a channel in the list or the table"));
}

void ViewerWindow::ShowFindBar() {
    m_findBar->show();
    (m_findValue->isEnabled() ? static_cast<QWidget*>(m_findValue) : m_findWhat)->setFocus();
    // With the old value selected, typing replaces it. For searches that take no value the field
    // is disabled and cannot hold the focus, so the list gets it instead.
    if (m_findValue->isEnabled()) m_findValue->selectAll();
}

bool ViewerWindow::FindNext() { return FindFromBar(true); }

bool ViewerWindow::FindPrevious() { return FindFromBar(false); }

bool ViewerWindow::FindFromBar(bool forward) {
    if (!m_columns) return false;
    // A search can start while the bar is hidden. Showing it lets the user see which channel and
    // condition are used.
    m_findBar->show();
    if (!m_findChannel) {
        statusBar()->showMessage(tr("Select a channel in the channel list or the table to find in."), 8000);
        return false;
    }
    const auto what = static_cast<FindWhat>(m_findWhat->currentIndex());
    std::int64_t value = 0;
    // Only the two crossing searches read the value; for the others it stays 0 and has no effect.
    if (what == FindWhat::DropBelow || what == FindWhat::RiseAbove) {
        const std::optional<std::int64_t> parsed = ParseValue(*m_findChannel, m_findValue->text());
        if (!parsed) {
            // The example in the message follows the channel's decimals: 150.25 for four, 11.50
            // for two, otherwise a whole number.
            const int decimals = measure::ChannelOf(*m_findChannel).decimals;
            statusBar()->showMessage(tr("Type a value for %1, as in %2.")
                                         .arg(ChannelName(*m_findChannel), decimals == 4   ? tr("150.25")
                                                                           : decimals == 2 ? tr("11.50")
                                                                                           : tr("1500")),
                                     8000);
            return false;
        }
        value = *parsed;
    }
    return Find(*m_findChannel, what, value, forward);
}

void ViewerWindow::OnGoTo() {
    if (!m_columns || m_columns->size() == 0) return;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("goToDialog"));
    dialog.setWindowTitle(tr("Go To"));
    auto* byRecord = new QRadioButton(tr("&Record number (1 to %1)").arg(m_columns->size()));
    byRecord->setObjectName(QStringLiteral("byRecord"));
    auto* byRunTime = new QRadioButton(tr("Run &time (the first after cursor A where it repeats)"));
    byRunTime->setObjectName(QStringLiteral("byRunTime"));
    auto* byClock = new QRadioButton(tr("&Clock time (ISO 8601 with the offset: 2026-03-29T03:00:00+02:00)"));
    byClock->setObjectName(QStringLiteral("byClock"));
    byClock->setEnabled(m_facts.clock.has_value());
    // m_goToBy remembers the last choice, which may have been made while a clock was set. Without
    // this step the dialog could open with a disabled button checked.
    if (!m_facts.clock && m_goToBy == GoToBy::Clock) m_goToBy = GoToBy::Record;
    (m_goToBy == GoToBy::RunTime ? byRunTime : m_goToBy == GoToBy::Clock ? byClock : byRecord)->setChecked(true);
    auto* value = new QLineEdit;
    value->setObjectName(QStringLiteral("goToValue"));
    value->setAccessibleName(tr("Record number, run time or clock time"));
    // The field is filled in only for clock time, with the time of cursor A's record. At() can
    // come back empty for a record, and then the field stays empty as well.
    if (m_facts.clock && m_plot->CursorA()) {
        if (const std::optional<measure::Instant> at = m_facts.clock->At(*m_plot->CursorA()))
            if (m_goToBy == GoToBy::Clock) value->setText(QString::fromStdString(measure::FormatIsoLocal(*at)));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(byRecord);
    layout->addWidget(byRunTime);
    layout->addWidget(byClock);
    layout->addWidget(value);
    layout->addWidget(buttons);
    value->setFocus();
    if (dialog.exec() != QDialog::Accepted) return;
    m_goToBy = byRunTime->isChecked() ? GoToBy::RunTime : byClock->isChecked() ? GoToBy::Clock : GoToBy::Record;
    // Clock time is text and goes its own way here, before the conversion to a number that the
    // other two choices need.
    if (m_goToBy == GoToBy::Clock) {
        GoToTime(value->text().trimmed());
        return;
    }
    bool ok = false;
    // Accepts whole numbers only: an empty field or "12.5" leaves ok false.
    const qlonglong number = value->text().trimmed().toLongLong(&ok);
    if (!ok) {
        statusBar()->showMessage(tr("Type a number to go to."), 5000);
        return;
    }
    GoTo(m_goToBy, number);
}

bool ViewerWindow::GoToTime(const QString& text) {
    // Tested here as well as in the dialog, so the method can be called without it.
    if (!m_columns || !m_facts.clock) {
        statusBar()->showMessage(tr("Set the file's clock first (View > Set Clock)."), 5000);
        return false;
    }
    const measure::InstantParse parsed = measure::ParseIsoInstant(text.toStdString());
    if (!parsed.value) {
        statusBar()->showMessage(QString::fromStdString(parsed.error), 8000);
        return false;
    }
    // A time between two records leads to the earlier one: with records at 03:00:00 and 03:00:10,
    // asking for 03:00:07 finds the first. A time before the earliest known one finds none.
    const std::optional<std::size_t> record = m_facts.clock->RecordAtOrBefore(*parsed.value);
    if (!record) {
        statusBar()->showMessage(tr("No record with a known clock time is at or before %1.").arg(text), 8000);
        return false;
    }
    m_plot->GoToRecord(*record);
    return true;
}

bool ViewerWindow::GoTo(GoToBy by, std::int64_t value) {
    if (!m_columns) return false;
    // Cursor A goes along because a run time can occur more than once in a file, and the search
    // then prefers the first one after A.
    const std::optional<std::size_t> target = GoToTarget(*m_columns, by, value, m_plot->CursorA());
    if (!target) {
        statusBar()->showMessage(by == GoToBy::Record ? tr("There is no record %1 in this file.").arg(value)
                                                      : tr("No record has run time %1.").arg(value),
                                 5000);
        return false;
    }
    m_plot->GoToRecord(*target);  // in the middle of the view
    return true;
}

// Chooses the values to search. The first test keeps every later index in range and also turns
// away an empty file, which FindIn relies on. Limits are handled before the split because
// FindExcursion takes any channel, measured or power.
bool ViewerWindow::Find(std::size_t channel, FindWhat what, std::int64_t value, bool forward) {
    if (!m_columns || m_columns->size() == 0 || channel >= measure::kAllChannelCount) return false;
    if (what == FindWhat::OutsideLimits) return FindExcursion(channel, forward);
    if (measure::IsPower(channel)) {
        // Power channels are numbered after the measured ones, so kChannelCount + 1 is the power
        // at index 1.
        const std::size_t input = channel - kChannelCount;
        return FindIn(m_cache->power(input), m_cache->powerPyramid(input), channel, what, value, forward);
    }
    return FindIn(m_columns->channels[channel], m_cache->pyramid(channel), channel, what, value, forward);
}

// Values and pyramid must belong to the same channel, since the positions found in one are used as
// record numbers in the other. A hit moves cursor A; otherwise the text in none goes to the status
// bar. The direction matters only for crossings: for a lowest or highest value, Next and Previous
// find the same record.
template <class T>
bool ViewerWindow::FindIn(const std::vector<T>& values, const plot::BasicMinMaxPyramid<T>& pyramid, std::size_t channel,
                          FindWhat what, std::int64_t value, bool forward) {
    const QString name = ChannelName(channel);
    std::optional<std::size_t> found;
    QString none;
    switch (what) {
        case FindWhat::LowestInView:
        case FindWhat::HighestInView: {
            const auto [first, last] = RecordsInView(*m_columns, m_plot->View());
            // An empty range is not queried; found then stays empty and the message below is
            // shown.
            if (first < last) {
                const plot::Extremes e = pyramid.Query(first, last);
                found = what == FindWhat::LowestInView ? e.minAt : e.maxAt;
            }
            none = tr("No records in view.");
            break;
        }
        case FindWhat::LowestInFile:
        case FindWhat::HighestInFile: {
            // Covers the whole series. Find has already refused an empty file, so there is at
            // least one record, and none is left without a text.
            const plot::Extremes e = pyramid.Query(0, values.size());
            found = what == FindWhat::LowestInFile ? e.minAt : e.maxAt;
            break;
        }
        case FindWhat::DropBelow:
        case FindWhat::RiseAbove: {
            const plot::Crossing crossing =
                what == FindWhat::DropBelow ? plot::Crossing::DropBelow : plot::Crossing::RiseAbove;
            // Without a cursor the search gets no starting point, and the message then speaks of
            // the whole file.
            const std::optional<std::size_t> a = m_plot->CursorA();
            found = forward ? plot::NextCrossing(values, pyramid, crossing, value, a)
                            : plot::PreviousCrossing(values, pyramid, crossing, value, a);
            const QString how =
                (what == FindWhat::DropBelow ? tr("%1 does not drop below %2") : tr("%1 does not rise above %2"))
                    .arg(name, FormatBound(channel, value));
            // The cursor is zero-based and the message one-based: with A at 41, a failed forward
            // search says "after record 42".
            none = !a        ? tr("%1 in this file.").arg(how)
                   : forward ? tr("%1 after record %2.").arg(how).arg(*a + 1)
                             : tr("%1 before record %2.").arg(how).arg(*a + 1);
            break;
        }
        case FindWhat::OutsideLimits: break;  // FindExcursion: from the limits' check, not the pyramid
    }
    if (!found) {
        statusBar()->showMessage(none, 8000);
        return false;
    }
    // Removes what an earlier failed search left in the status bar, so that it does not stand
    // beside a hit.
    statusBar()->clearMessage();
    m_plot->SetCursorA(*found);
    return true;
}

}  // namespace kx470::viewer
