// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/ExcursionsPanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "measure/Limits.h"
#include "measure/TimeBase.h"
#include "viewer/Channels.h"

namespace kx470::viewer {

// Lists the excursions of a limit check and reports the one picked. ShowCheck() hands a check to
// this model, which copies the excursions of all channels into one list ordered by first record;
// the panel then writes the summary and hides the list if it is empty. ShowNone() does so with an
// empty check and a text of the caller's. A click or Enter goes to Choose(), which looks the row
// up with At() and emits excursionChosen. data() and FitColumns() share Text(), so columns are
// measured with the strings they show.
void ExcursionsModel::SetCheck(const measure::LimitCheck& check, const render::InputNames& names) {
    beginResetModel();
    m_rows.clear();
    for (const measure::ChannelCheck& channel : check.channels)
        m_rows.insert(m_rows.end(), channel.excursions.begin(), channel.excursions.end());
    // The limits come in the channels' order, so a stable sort by first record keeps it among equals.
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [](const measure::Excursion& a, const measure::Excursion& b) { return a.first < b.first; });
    m_timeBase = check.timeBase;
    m_names = names;
    endResetModel();
}

// Points into m_rows, so it holds only until the next SetCheck(). Null for a row out of range, the
// -1 of an invalid index included, which lets callers pass a view's current row unchecked.
const measure::Excursion* ExcursionsModel::At(int row) const {
    return row >= 0 && row < static_cast<int>(m_rows.size()) ? &m_rows[static_cast<std::size_t>(row)] : nullptr;
}

std::optional<int> ExcursionsModel::RowOf(const measure::Excursion& excursion) const {
    const auto it = std::find_if(m_rows.begin(), m_rows.end(), [&](const measure::Excursion& e) {
        // Channel, side and first record tell an excursion again in another check. Last record,
        // duration and worst value are left out, so one that starts at the same record but ends
        // elsewhere still matches.
        return e.channel == excursion.channel && e.side == excursion.side && e.first == excursion.first;
    });
    if (it == m_rows.end()) return std::nullopt;
    return static_cast<int>(it - m_rows.begin());
}

int ExcursionsModel::rowCount(const QModelIndex& parent) const {
    // Rows of a table have no children, so a valid parent has to give 0.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ExcursionsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString ExcursionsModel::Text(const measure::Excursion& e, int column, measure::TimeBase timeBase,
                              const render::InputNames& names) {
    switch (column) {
        case Channel: return ChannelLabel(e.channel, names);
        case Limit:
            return (e.side == measure::LimitSide::Below ? tr("below %1 %2") : tr("above %1 %2"))
                .arg(QString::fromStdString(measure::FormatLimit(e.channel, e.limit)), UnitOf(e.channel));
        // Records are kept from 0 and shown from 1: record 0 reads "1".
        case First: return QString::number(e.first + 1);
        case Last: return QString::number(e.last + 1);
        case Duration: return QString::fromStdString(measure::SpanClockText(e.durationCounts, timeBase));
        case Worst: return FormatValue(e.channel, e.worst);
        case Counts: return e.counting ? tr("yes") : tr("no, under its for_s");
        default: return {};
    }
}

QVariant ExcursionsModel::data(const QModelIndex& index, int role) const {
    const measure::Excursion* e = index.isValid() ? At(index.row()) : nullptr;
    if (!e) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return Text(*e, index.column(), m_timeBase, m_names);
    // Goes by the order of the column enum: a column placed between First and Worst is aligned
    // right as well.
    if (role == Qt::TextAlignmentRole && index.column() >= First && index.column() <= Worst)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant ExcursionsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case Channel: return tr("Channel");
        case Limit: return tr("Outside");
        case First: return tr("First");
        case Last: return tr("Last");
        case Duration: return tr("Duration");
        case Worst: return tr("Worst");
        case Counts: return tr("Counts");
        default: return {};
    }
}

ExcursionsPanel::ExcursionsPanel(QWidget* parent) : QWidget(parent) {
    setAccessibleName(tr("Excursions"));
    m_scope = new QComboBox;
    m_scope->setObjectName(QStringLiteral("excursionsScope"));
    m_scope->setAccessibleName(tr("Excursions of"));
    // In the order of Scope.
    m_scope->addItems({tr("In the file"), tr("In view")});
    // Connected after the items are added, since filling an empty combo box changes its current
    // index and would emit scopeChanged from within the constructor.
    connect(m_scope, &QComboBox::currentIndexChanged, this, &ExcursionsPanel::scopeChanged);
    m_summary = new QLabel;
    m_summary->setObjectName(QStringLiteral("excursionsSummary"));
    // Otherwise QLabel guesses the format and would render a text that looks like markup.
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    m_model = new ExcursionsModel(this);
    m_list = new QTableView;
    m_list->setObjectName(QStringLiteral("excursionsList"));
    m_list->setAccessibleName(tr("Excursions list"));
    m_list->setAccessibleDescription(tr("Click or press Enter on an excursion to put cursors A and B on it"));
    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list for the next widget instead of going from cell to cell.
    m_list->setTabKeyNavigation(false);
    m_list->setWordWrap(false);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_list->horizontalHeader()->setStretchLastSection(true);
    connect(m_list, &QAbstractItemView::clicked, this, &ExcursionsPanel::Choose);
    connect(m_list, &QAbstractItemView::activated, this, &ExcursionsPanel::Choose);

    auto* top = new QHBoxLayout;
    top->addWidget(m_scope);
    top->addWidget(m_summary, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    // Comes last because it uses the model, the summary, the list and the scope box.
    ShowNone(QString());
}

ExcursionsPanel::Scope ExcursionsPanel::CurrentScope() const { return static_cast<Scope>(m_scope->currentIndex()); }

QString ExcursionsPanel::Summary() const { return m_summary->text(); }

// Widens the usual hint until every column fits beside a vertical scroll bar: the header's length,
// both frame edges, the scroll bar's width, and the margins of widget and layout. With the list
// hidden the usual hint is enough. isHidden() is asked rather than isVisible(), which would be
// false for a list whose panel is not shown yet.
QSize ExcursionsPanel::sizeHint() const {
    QSize hint = QWidget::sizeHint();
    if (m_list->isHidden()) return hint;
    const QMargins margins = contentsMargins() + layout()->contentsMargins();
    const int columns = m_list->horizontalHeader()->length() + 2 * m_list->frameWidth() +
                        style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
    hint.setWidth(std::max(hint.width(), columns + margins.left() + margins.right()));
    return hint;
}

void ExcursionsPanel::ShowCheck(const measure::LimitCheck& check, const render::InputNames& names) {
    // The row chosen last stays chosen where the new list has it.
    std::optional<measure::Excursion> chosen;
    // Copied, as SetCheck() replaces the rows that the pointer leads into.
    if (const measure::Excursion* e = m_model->At(m_list->currentIndex().row())) chosen = *e;
    m_model->SetCheck(check, names);
    std::size_t all = 0;
    for (const measure::ChannelCheck& c : check.channels) all += c.excursions.size();
    const QString where = CurrentScope() == Scope::File ? tr("in the file") : tr("in view");
    const QString verdict = check.Pass() ? tr("every limit holds") : tr("limits FAIL");
    // arg() fills the lowest place marker left. The plural takes its number as %1 first, the
    // singular has no %1, so one chain from %2 on serves both: 3 excursions of which 2 count read
    // "3 excursions in the file, 2 counting: limits FAIL."
    m_summary->setText(all == 0 ? tr("No excursions %1: %2.").arg(where, verdict)
                                : (all == 1 ? tr("1 excursion %2, %3 counting: %4.")
                                            : tr("%1 excursions %2, %3 counting: %4.").arg(all))
                                      .arg(where)
                                      .arg(check.CountingExcursions())
                                      .arg(verdict));
    m_list->setVisible(all != 0);
    setAccessibleDescription(m_summary->text());
    // A hidden list cannot take the focus, so without excursions it goes to the scope box.
    setFocusProxy(all != 0 ? static_cast<QWidget*>(m_list) : m_scope);
    if (chosen) {
        // Making the row current emits neither clicked nor activated, so excursionChosen is not
        // sent for a choice that is only carried over.
        if (const std::optional<int> row = m_model->RowOf(*chosen)) m_list->setCurrentIndex(m_model->index(*row, 0));
    }
}

// Sets the column widths from fileCheck alone, not from the rows the model holds. For each limit
// and side it makes up sample excursions with the values likely to be widest, then measures their
// text in every column.
void ExcursionsPanel::FitColumns(const measure::LimitCheck& fileCheck, const render::InputNames& names) {
    // For each limit and side: the longest excursion, the worst value, the file's last record.
    std::vector<measure::Excursion> widest;
    for (const measure::ChannelCheck& c : fileCheck.channels) {
        for (const measure::LimitSide side : {measure::LimitSide::Below, measure::LimitSide::Above}) {
            const auto& all = c.excursions;
            const auto onSide = [side](const measure::Excursion& e) { return e.side == side; };
            const auto first = std::find_if(all.begin(), all.end(), onSide);
            // No excursion on this side, so no sample; columns without samples keep the width of
            // their header.
            if (first == all.end()) continue;
            measure::Excursion longest = *first;
            std::int64_t lowest = first->worst;
            std::int64_t highest = first->worst;
            for (auto e = first; e != all.end(); ++e) {
                if (!onSide(*e)) continue;
                if (e->durationCounts > longest.durationCounts) longest = *e;
                lowest = std::min(lowest, e->worst);
                highest = std::max(highest, e->worst);
            }
            // From here on this is a sample, not a real excursion: the longest duration joined
            // with the highest record number. With 1000 records both fields hold 999 and read
            // "1000"; the check for 0 keeps the subtraction from wrapping.
            longest.first = longest.last = fileCheck.recordCount == 0 ? 0 : fileCheck.recordCount - 1;
            // Both extremes are tried, since the larger number need not be the wider text: -120
            // takes more room than 95. With the two texts of the Counts column that makes four
            // samples a side.
            for (const std::int64_t worst : {lowest, highest}) {
                longest.worst = worst;
                for (const bool counting : {true, false}) {
                    longest.counting = counting;
                    widest.push_back(longest);
                }
            }
        }
    }
    const QFontMetrics metrics(m_list->font());
    // Room for the focus frame's margin on both sides of the text, and one digit's width to spare.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_list) + 1) +
                       metrics.horizontalAdvance(QLatin1Char('0'));
    for (int column = 0; column < ExcursionsModel::ColumnCount; ++column) {
        // The header's own hint is the least width, so a title fits even where the values are
        // short.
        int width = m_list->horizontalHeader()->sectionSizeHint(column);
        for (const measure::Excursion& e : widest) {
            width = std::max(
                width, metrics.horizontalAdvance(ExcursionsModel::Text(e, column, fileCheck.timeBase, names)) + margin);
        }
        m_list->setColumnWidth(column, width);
    }
    // sizeHint() is worked out from the column widths, so the layout has to ask for it again.
    updateGeometry();
}

// The empty check also clears the current row, so a choice made before is not carried over to the
// next ShowCheck().
void ExcursionsPanel::ShowNone(const QString& why) {
    m_model->SetCheck(measure::LimitCheck{}, render::InputNames{});
    m_summary->setText(why);
    setAccessibleDescription(why);
    m_list->hide();
    setFocusProxy(m_scope);
}

void ExcursionsPanel::Choose(const QModelIndex& index) {
    if (const measure::Excursion* e = m_model->At(index.row())) emit excursionChosen(*e);
}

}  // namespace kx470::viewer
