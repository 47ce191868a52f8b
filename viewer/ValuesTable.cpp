// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/ValuesTable.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "measure/Excursions.h"
#include "render/ChannelStyle.h"
#include "viewer/Channels.h"

namespace kx470::viewer {

namespace {

// Shows the numbers of a log file with a row for each shown channel and a column for each
// ValueColumn. SetFile sets the rows and keeps pointers to the data, which must stay valid until
// the next SetFile; ShowView and ShowCursors then fill the cells and remember the checked range
// and cursors. CopyText builds its text from that remembered state and the data, not from the
// cells, and leaves out hidden columns. Column widths are fixed for the whole file in SizeColumns,
// so moving a cursor never has to measure text.
constexpr int kChannelRole = Qt::UserRole + 1;

// A value cell: the panel the style draws for a selected cell, then the text alone,
// right-aligned. The style's own item drawing lays the text out twice over (for its size, then
// for eliding) and costs most of a cursor key when dozens of cells change.
class ValueCell : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QWidget* widget = option.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        // The panel is needed only where the background differs from the table's own, for selected
        // cells and alternate rows; other cells go straight to the text.
        if (option.state & QStyle::State_Selected || option.features & QStyleOptionViewItem::Alternate) {
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
        }
        // A disabled table, an active window and an inactive one each have their own palette
        // colours, so the text matches the panel drawn beneath it.
        const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (option.state & QStyle::State_Active) ? QPalette::Normal
                                                                                   : QPalette::Inactive;
        const bool selected = option.state & QStyle::State_Selected;
        painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        // The same margin on both sides as SizeColumns allows for. If only one of them changes,
        // the widest numbers no longer fit their columns, and nothing elides them.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect box = option.rect.adjusted(margin, 0, -margin, 0);
        const QString text = index.data(Qt::DisplayRole).toString();
        painter->drawText(box, Qt::AlignRight | Qt::AlignVCenter, text);
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            // Copies just the base part of the option, with its rectangle, state and palette, into
            // the focus option, which has its own type and must keep it.
            focus.QStyleOption::operator=(option);
            // Some styles draw a focus rectangle only after the keyboard was used; this state asks
            // for it in any case.
            focus.state |= QStyle::State_KeyboardFocusChange;
            focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
    }
};

// A heading of two lines where it is long ("Mean" over "in view"): the columns are then as
// narrow as their numbers.
QString TwoLineTitle(ValueColumn column) {
    QString title = ValueColumnTitle(column);
    const qsizetype space = title.indexOf(QLatin1Char(' '));
    if (title.size() > 5 && space > 0) title[space] = QLatin1Char('\n');
    return title;
}

// A column's number is the value of its enumerator, so the order of the enum is the order of the
// table. The number must lie from 0 to kValueColumnCount - 1.
ValueColumn ValueAt(int column) { return static_cast<ValueColumn>(column); }

}  // namespace

// Starts without rows but with all the columns, which are hidden and shown later rather than added
// and removed, so that a column's number never changes.
ValuesTable::ValuesTable(QWidget* parent) : QTableWidget(0, kValueColumnCount, parent) {
    QStringList titles;
    for (int column = 0; column < kValueColumnCount; ++column) titles << TwoLineTitle(ValueAt(column));
    setHorizontalHeaderLabels(titles);
    for (int column = 0; column < kValueColumnCount; ++column) {
        // Read out on one line.
        horizontalHeaderItem(column)->setData(Qt::AccessibleTextRole, ValueColumnTitle(ValueAt(column)));
    }
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);  // Tab leaves the table; the arrows move between its cells
    setSelectionBehavior(QAbstractItemView::SelectRows);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    // All rows get one fixed height, the font's plus 6 pixels, so no row is ever measured by its
    // contents.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setIconSize(QSize(10, 10));
    setItemDelegate(new ValueCell(this));
    // What stays visible at first is the value at A and the minimum, maximum and mean in view.
    // ShowCursors decides again with the file's channels and limits.
    for (int column = 0; column < kValueColumnCount; ++column)
        setColumnHidden(column, NeedsCursorB(ValueAt(column)) || IsIntegral(ValueAt(column)) ||
                                    IsOutside(ValueAt(column)));  // until needed
    // With no file yet, only the headings decide the widths.
    SizeColumns();
}

// Cells, hidden columns and the remembered range and cursors are left as they are, so ShowView and
// ShowCursors have to follow before the table matches the new file.
void ValuesTable::SetFile(const LogColumns* columns, const plot::DecimationCache* cache, const RangeStats* stats,
                          const FileFacts* facts, const render::ChannelSet& shown) {
    m_columns = columns;
    m_cache = cache;
    m_stats = stats;
    m_facts = facts;
    m_shown = shown;
    // Row r shows channel m_rows[r]; everything that goes from a row to its channel relies on this
    // order.
    m_rows = InGroupOrder(shown);
    m_anyIntegral = std::any_of(m_rows.begin(), m_rows.end(), [](std::size_t c) { return measure::HasIntegral(c); });
    // LimitOf reads m_facts, so the facts have to be stored before this line.
    m_anyLimit = std::any_of(m_rows.begin(), m_rows.end(), [this](std::size_t c) { return LimitOf(c) != nullptr; });
    setRowCount(static_cast<int>(m_rows.size()));
    const render::Theme theme = render::ThemeForWindowColor(palette().color(QPalette::Window));
    for (int r = 0; r < rowCount(); ++r) {
        const std::size_t c = m_rows[static_cast<std::size_t>(r)];
        // With facts the row is labelled using the names given to the inputs, without them by the
        // channel's plain name.
        auto* name =
            new QTableWidgetItem(ChannelSwatch(c, theme), m_facts ? ChannelLabel(c, m_facts->names) : ChannelName(c));
        name->setData(kChannelRole, static_cast<int>(c));
        setVerticalHeaderItem(r, name);
    }
    // Comes last because it reads the rows and both flags set above.
    SizeColumns();
}

// The base class handles the event first, so the palette read afterwards is the new one. Only the
// icons are replaced; labels and cells do not depend on the theme.
void ValuesTable::changeEvent(QEvent* event) {
    QTableWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange) return;
    // The swatches in the theme's colours, as the plot draws the lines.
    const render::Theme theme = render::ThemeForWindowColor(palette().color(QPalette::Window));
    for (int r = 0; r < rowCount(); ++r) {
        if (QTableWidgetItem* name = verticalHeaderItem(r))
            name->setIcon(ChannelSwatch(m_rows[static_cast<std::size_t>(r)], theme));
    }
}

// Row numbers outside the table give no channel, including the -1 that Qt uses for no current row.
std::optional<std::size_t> ValuesTable::ChannelOfRow(int row) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return std::nullopt;
    return m_rows[static_cast<std::size_t>(row)];
}

// Items are made on the first text a cell gets and reused from then on; setItem hands them to the
// table, which deletes them.
void ValuesTable::SetCell(int row, ValueColumn column, const QString& text) {
    QTableWidgetItem* cell = item(row, ColumnOf(column));
    if (!cell) {
        cell = new QTableWidgetItem;
        cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setItem(row, ColumnOf(column), cell);
    }
    cell->setText(text);  // an unchanged text changes nothing and paints nothing
}

// The first limit listed for the channel counts. The pointer leads into the facts' own list, so it
// must not be kept beyond a change of the facts or of that list.
const measure::ChannelLimit* ValuesTable::LimitOf(std::size_t c) const {
    if (!m_facts) return nullptr;
    const auto limit = std::find_if(m_facts->limits.begin(), m_facts->limits.end(),
                                    [c](const measure::ChannelLimit& l) { return l.channel == c; });
    return limit == m_facts->limits.end() ? nullptr : &*limit;
}

// Having no value means that the channel has no limits, which is not the same as 0, a channel with
// limits that it never left.
std::optional<std::int64_t> ValuesTable::OutsideCounts(std::size_t c, std::size_t first, std::size_t last) const {
    const measure::ChannelLimit* limit = LimitOf(c);
    if (!limit || !m_columns) return std::nullopt;
    // One pass over the range: a cursor key costs as many comparisons as A..B has records.
    return measure::CheckLimits(*m_columns, {*limit}, first, last, m_facts->timeBase.timeBase)
        .channels.front()
        .outsideCounts;
}

void ValuesTable::ShowView(std::size_t first, std::size_t last) {
    // A range is taken whole or not at all: for a file of 100 records [90, 100) is shown, while
    // [90, 101) or an empty range clears the columns.
    const bool inFile = m_columns && m_stats && m_facts && first < last && last <= m_columns->size();
    // Kept for CopyText. Both ends at 0 stand for no view, which it recognises by first not being
    // below last.
    m_first = inFile ? first : 0;
    m_last = inFile ? last : 0;
    for (int r = 0; r < rowCount(); ++r) {
        const std::size_t c = m_rows[static_cast<std::size_t>(r)];
        if (inFile) {
            const ChannelStats s = m_stats->Of(c, first, last);
            SetCell(r, ValueColumn::MinInView, FormatValue(c, s.min));
            SetCell(r, ValueColumn::MaxInView, FormatValue(c, s.max));
            SetCell(r, ValueColumn::MeanInView, FormatMeanWithUnit(c, s));
            const std::optional<double> integral = m_stats->IntegralOf(c, first, last, m_facts->timeBase.timeBase);
            // A channel without an integral gets an empty cell, not a zero.
            SetCell(r, ValueColumn::IntegralInView, integral ? FormatIntegral(c, *integral) : QString());
            const std::optional<std::int64_t> outside = OutsideCounts(c, first, last);
            SetCell(r, ValueColumn::OutsideInView,
                    outside ? QString::fromStdString(measure::SpanClockText(*outside, m_facts->timeBase.timeBase))
                            : QString());
        } else {
            // Without a valid range the old numbers are cleared, as they would otherwise be read
            // as those of the new view.
            for (const ValueColumn column : {ValueColumn::MinInView, ValueColumn::MaxInView, ValueColumn::MeanInView,
                                             ValueColumn::IntegralInView, ValueColumn::OutsideInView})
                SetCell(r, column, QString());
        }
    }
}

// Cursors beyond the last record are treated as absent, so every index used below lies within the
// columns. With 100 records, 99 is the last one accepted.
void ValuesTable::ShowCursors(const std::optional<std::size_t>& cursorA, const std::optional<std::size_t>& cursorB) {
    const std::size_t records = m_columns ? m_columns->size() : 0;
    const bool hasA = cursorA && *cursorA < records;
    // B needs A, and also the statistics and facts, because its columns include means and
    // integrals over A..B. The value at A needs the columns alone.
    const bool hasB = hasA && m_stats && m_facts && cursorB && *cursorB < records;
    const std::size_t a = hasA ? *cursorA : 0;
    const std::size_t b = hasB ? *cursorB : 0;
    // The checked cursors are kept, not those passed in, so CopyText can index records with them
    // directly.
    m_a = hasA ? std::optional<std::size_t>(a) : std::nullopt;
    m_b = hasB ? std::optional<std::size_t>(b) : std::nullopt;
    for (int column = 0; column < kValueColumnCount; ++column) {
        // The columns of B only with B, the integrals and the time outside only where a row has one.
        const ValueColumn value = ValueAt(column);
        const bool hidden = (NeedsCursorB(value) && !hasB) || (IsIntegral(value) && !m_anyIntegral) ||
                            (IsOutside(value) && !m_anyLimit);
        // Hiding or showing a section makes the view lay itself out again, so it is done only on a
        // change and not with every move of a cursor.
        if (isColumnHidden(column) != hidden) setColumnHidden(column, hidden);
    }
    constexpr ValueColumn kOfB[] = {ValueColumn::AtB,      ValueColumn::Difference, ValueColumn::MinAB,
                                    ValueColumn::MaxAB,    ValueColumn::MeanAB,     ValueColumn::IntegralAB,
                                    ValueColumn::OutsideAB};
    for (int r = 0; r < rowCount(); ++r) {
        const std::size_t c = m_rows[static_cast<std::size_t>(r)];
        if (!hasA) SetCell(r, ValueColumn::AtA, QString());
        // The columns of B are hidden by now, but their texts are cleared too, so no old numbers
        // appear when B comes back.
        if (!hasB) {
            for (const ValueColumn column : kOfB) SetCell(r, column, QString());
        }
        if (!hasA) continue;
        const std::int64_t atA = measure::ValueAt(*m_columns, c, a);
        SetCell(r, ValueColumn::AtA, FormatValue(c, atA));
        if (hasB) {
            const std::size_t lo = std::min(a, b);
            // One past the later cursor, as both records count: A at 20 and B at 5 give [5, 21).
            const std::size_t hi = std::max(a, b) + 1;
            const ChannelStats s = m_stats->Of(c, lo, hi);
            const std::int64_t atB = measure::ValueAt(*m_columns, c, b);
            SetCell(r, ValueColumn::AtB, FormatValue(c, atB));
            // Signed, B minus A, even when B lies before A and the range above was turned round.
            SetCell(r, ValueColumn::Difference, FormatDifference(c, atB - atA));
            SetCell(r, ValueColumn::MinAB, FormatValue(c, s.min));
            SetCell(r, ValueColumn::MaxAB, FormatValue(c, s.max));
            SetCell(r, ValueColumn::MeanAB, FormatMeanWithUnit(c, s));
            const std::optional<double> integral = m_stats->IntegralOf(c, lo, hi, m_facts->timeBase.timeBase);
            SetCell(r, ValueColumn::IntegralAB, integral ? FormatIntegral(c, *integral) : QString());
            const std::optional<std::int64_t> outside = OutsideCounts(c, lo, hi);
            SetCell(r, ValueColumn::OutsideAB,
                    outside ? QString::fromStdString(measure::SpanClockText(*outside, m_facts->timeBase.timeBase))
                            : QString());
        }
    }
}

// The width at which nothing has to scroll sideways. It counts the columns of cursor B even while
// they are hidden, so the result does not change when B is set or removed.
int ValuesTable::FullWidth() const {
    return verticalHeader()->sizeHint().width() + m_columnsWidth + 2 * frameWidth() +
           style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

// Lines of cells separated by tabs, in two parts with an empty line between: first the file, the
// records and the durations, then the values. The values are turned round against the table on
// screen, with the channels across and a line for each visible column.
QString ValuesTable::CopyText(const QLocale& shown, const QString& fileName) const {
    QLocale locale = shown;
    // A separator between thousands could keep a pasted number from being read as one, so it is
    // left out; the decimal point stays that of the locale.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    const auto number = [&](std::size_t c, double steps, int extraDecimals) {
        return CopyNumber(locale, c, steps, extraDecimals);
    };
    const QChar tab = QLatin1Char('\t');
    const QChar line = QLatin1Char('\n');
    const bool clock = m_facts && m_facts->clock;
    // Which records the numbers are of: each number a cell of its own.
    QString text = tr("File") + tab + fileName + line;
    text += tab + tr("Record") + tab + tr("Run time") + (clock ? tab + tr("Clock time") : QString()) + line;
    // Record numbers are written from 1, though they are kept from 0: record 0 is written as 1.
    const auto where = [&](const QString& what, std::size_t record) {
        text += what + tab + locale.toString(static_cast<qulonglong>(record + 1)) + tab +
                locale.toString(m_columns->runtime[record]);
        if (clock) text += tab + QString::fromStdString(m_facts->clock->Text(record));
        text += line;
    };
    if (m_columns && m_a) where(tr("A"), *m_a);
    if (m_columns && m_b) where(tr("B"), *m_b);
    // Besides skipping an unset view, this keeps m_last - 1 from wrapping around at 0.
    if (m_columns && m_first < m_last) {
        where(tr("First in view"), m_first);
        where(tr("Last in view"), m_last - 1);
    }
    if (m_columns && m_stats && m_facts) {
        const measure::TimeBase tb = m_facts->timeBase.timeBase;
        QString base = QString::fromStdString(tb.SecondsText());
        // The text comes with a full stop as its decimal point; it is replaced in the text instead
        // of converting through a double, so no digit is lost or rounded.
        base.replace(QLatin1Char('.'), locale.decimalPoint());
        text += tr("Time base (s)") + tab + base + line;
        const auto duration = [&](const QString& what, std::size_t first, std::size_t last) {
            // Exact, with the locale's decimal point.
            QString seconds =
                QString::fromStdString(measure::SpanSecondsText(m_stats->RunTime().Counts(first, last), tb));
            seconds.replace(QLatin1Char('.'), locale.decimalPoint());
            text += what + tab + seconds + tab + tr("breaks") + tab +
                    locale.toString(static_cast<qulonglong>(m_stats->RunTime().Breaks(first, last))) + line;
        };
        if (m_a && m_b) duration(tr("Duration A..B (s)"), std::min(*m_a, *m_b), std::max(*m_a, *m_b) + 1);
        if (m_first < m_last) duration(tr("Duration in view (s)"), m_first, m_last);
    }
    text += line;
    // The line starts with a tab because the first column holds the titles of the lines below.
    for (const std::size_t c : m_rows)
        text += tab + ChannelName(c) + QStringLiteral(" (") + UnitOf(c) + QLatin1Char(')');
    text += line;
    for (int column = 0; column < kValueColumnCount; ++column) {
        const ValueColumn value = ValueAt(column);
        if (isColumnHidden(column)) continue;
        // A visible column can still lack its data: the value at A is never hidden, so without
        // cursor A its line is left out here.
        if (!m_columns || !m_stats || !m_facts || (OfTheView(value) && m_first >= m_last) ||
            (!OfTheView(value) && !m_a) || (NeedsCursorB(value) && !m_b)) {
            continue;
        }
        // The time outside in seconds, as the spans above.
        text += ValueColumnTitle(value) + (IsOutside(value) ? tr(" (s)") : QString());
        // Both are 0 without a pair of cursors, but then the columns that use them have been
        // skipped above.
        const std::size_t lo = m_a && m_b ? std::min(*m_a, *m_b) : 0;
        const std::size_t hi = m_a && m_b ? std::max(*m_a, *m_b) + 1 : 0;
        for (const std::size_t c : m_rows) {
            const auto at = [&](std::size_t record) {
                return static_cast<double>(measure::ValueAt(*m_columns, c, record));
            };
            const auto mean = [&](const ChannelStats& s) { return s.Mean(); };
            // Written with six decimals, independent of the channel's own; a channel without an
            // integral gives an empty text.
            const auto integral = [&](std::size_t first, std::size_t last) {
                const std::optional<double> v = m_stats->IntegralOf(c, first, last, m_facts->timeBase.timeBase);
                return v ? locale.toString(*v, 'f', 6) : QString();
            };
            const auto outside = [&](std::size_t first, std::size_t last) {
                const std::optional<std::int64_t> counts = OutsideCounts(c, first, last);
                if (!counts) return QString();
                QString seconds = QString::fromStdString(measure::SpanSecondsText(*counts, m_facts->timeBase.timeBase));
                return seconds.replace(QLatin1Char('.'), locale.decimalPoint());
            };
            QString cell;
            switch (value) {
                case ValueColumn::AtA: cell = number(c, at(*m_a), 0); break;
                case ValueColumn::AtB: cell = number(c, at(*m_b), 0); break;
                // The difference is taken in the channel's stored steps and scaled once in
                // CopyNumber, so it is not a difference of two rounded numbers.
                case ValueColumn::Difference: cell = number(c, at(*m_b) - at(*m_a), 0); break;
                case ValueColumn::MinInView:
                    cell = number(c, static_cast<double>(m_stats->Of(c, m_first, m_last).min), 0);
                    break;
                case ValueColumn::MaxInView:
                    cell = number(c, static_cast<double>(m_stats->Of(c, m_first, m_last).max), 0);
                    break;
                // A mean can fall between two steps of the channel, so it gets one decimal more
                // than the values.
                case ValueColumn::MeanInView: cell = number(c, mean(m_stats->Of(c, m_first, m_last)), 1); break;
                case ValueColumn::IntegralInView: cell = integral(m_first, m_last); break;
                case ValueColumn::MinAB: cell = number(c, static_cast<double>(m_stats->Of(c, lo, hi).min), 0); break;
                case ValueColumn::MaxAB: cell = number(c, static_cast<double>(m_stats->Of(c, lo, hi).max), 0); break;
                case ValueColumn::MeanAB: cell = number(c, mean(m_stats->Of(c, lo, hi)), 1); break;
                case ValueColumn::IntegralAB: cell = integral(lo, hi); break;
                case ValueColumn::OutsideAB: cell = outside(lo, hi); break;
                case ValueColumn::OutsideInView: cell = outside(m_first, m_last); break;
            }
            // The tab is written even for an empty cell, which keeps the numbers after it under
            // their own channels.
            text += tab + cell;
        }
        text += line;
    }
    if (m_columns && m_stats && m_facts) text += ComparedCopyRows(locale);
    return text;
}

// Turns stored steps into the displayed unit. A power channel has 2 decimals and any other its own
// number, to which extraDecimals is added: the mean of a power channel comes out with 3.
QString ValuesTable::CopyNumber(const QLocale& locale, std::size_t c, double steps, int extraDecimals) {
    const measure::MeasureChannel& m = measure::ChannelOf(c);
    const int decimals = (m.power ? 2 : m.decimals) + extraDecimals;
    return locale.toString(steps * render::DisplayScale(c), 'f', decimals);
}

void ValuesTable::SizeColumns() {
    // Every value a column can show lies between the file's lowest and highest record of its
    // channel, and every difference within their span; with equally wide digits the texts of
    // those bounds are the widest.
    const QFontMetrics metrics(font());
    // Both side margins as ValueCell paints them, plus the width of one digit as slack.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) +
                       metrics.horizontalAdvance(QLatin1Char('0'));
    std::array<int, kValueColumnCount> widths{};
    // No column becomes narrower than its heading, which is also the whole width where no channel
    // adds a text.
    for (int column = 0; column < kValueColumnCount; ++column)
        widths[static_cast<std::size_t>(column)] = horizontalHeader()->sectionSizeHint(column);
    // Widens several columns at once for a text they may all show, and never narrows one.
    const auto widen = [&](std::initializer_list<ValueColumn> columns, const QString& text) {
        const int width = metrics.horizontalAdvance(text) + margin;
        for (const ValueColumn column : columns) {
            int& w = widths[static_cast<std::size_t>(ColumnOf(column))];
            w = std::max(w, width);
        }
    };
    using V = ValueColumn;
    for (const std::size_t c : m_rows) {
        // Without data or records there are no bounds to measure, so the widths stay those of the
        // headings.
        if (!m_columns || !m_stats || !m_facts || m_columns->size() == 0) break;
        const ChannelStats whole = m_stats->Of(c, 0, m_columns->size());
        for (const std::int64_t v : {whole.min, whole.max}) {
            widen({V::AtA, V::MinInView, V::MaxInView, V::AtB, V::MinAB, V::MaxAB}, FormatValue(c, v));
            // Statistics of a single value have that value as their mean, which gives the mean's
            // own text, unit included, at the channel's lowest and highest value.
            ChannelStats one;
            one.sum = v;
            one.count = 1;
            widen({V::MeanInView, V::MeanAB}, FormatMeanWithUnit(c, one));
        }
        // Measured in both directions, since the minus sign makes one of the two texts wider.
        widen({V::Difference}, FormatDifference(c, whole.max - whole.min));
        widen({V::Difference}, FormatDifference(c, whole.min - whole.max));
        if (measure::HasIntegral(c)) {
            // No range's integral goes beyond the largest value over the whole run time.
            const double hours =
                measure::SpanSeconds(m_stats->RunTime().Counts(0, m_columns->size()), m_facts->timeBase.timeBase) /
                3600.0;
            // The larger magnitude counts, whatever its sign: from -300 to 200 steps over 2 hours
            // it is 300 * 2 = 600, times the display scale. It is measured as a negative number to
            // leave room for the sign.
            const double largest = static_cast<double>(std::max(std::llabs(whole.min), std::llabs(whole.max))) *
                                   render::DisplayScale(c) * hours;
            widen({V::IntegralAB, V::IntegralInView}, FormatIntegral(c, -largest));
        }
        // No range is outside for longer than the whole run time.
        if (LimitOf(c)) {
            widen({V::OutsideAB, V::OutsideInView},
                  QString::fromStdString(measure::SpanClockText(m_stats->RunTime().Counts(0, m_columns->size()),
                                                                m_facts->timeBase.timeBase)));
        }
    }
    m_columnsWidth = 0;
    for (int column = 0; column < kValueColumnCount; ++column) {
        setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
        const ValueColumn value = ValueAt(column);
        // Sums up what this file can ever show. The integrals or the time outside count only where
        // a row has one, the same condition by which ShowCursors hides them.
        if ((!IsIntegral(value) || m_anyIntegral) && (!IsOutside(value) || m_anyLimit))
            m_columnsWidth += widths[static_cast<std::size_t>(column)];
    }
    m_columnsWidth += SizeComparedColumns(metrics, margin);
}

}  // namespace kx470::viewer
