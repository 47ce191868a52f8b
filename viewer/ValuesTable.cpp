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
#include <initializer_list>

#include "render/ChannelStyle.h"
#include "viewer/Channels.h"

namespace kx470::viewer {

namespace {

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
        if (option.state & QStyle::State_Selected || option.features & QStyleOptionViewItem::Alternate) {
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
        }
        const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (option.state & QStyle::State_Active) ? QPalette::Normal
                                                                                   : QPalette::Inactive;
        const bool selected = option.state & QStyle::State_Selected;
        painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect box = option.rect.adjusted(margin, 0, -margin, 0);
        const QString text = index.data(Qt::DisplayRole).toString();
        painter->drawText(box, Qt::AlignRight | Qt::AlignVCenter, text);
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(option);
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

ValueColumn ValueAt(int column) { return static_cast<ValueColumn>(column); }

}  // namespace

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
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setIconSize(QSize(10, 10));
    setItemDelegate(new ValueCell(this));
    for (int column = 0; column < kValueColumnCount; ++column)
        setColumnHidden(column, NeedsCursorB(ValueAt(column)));  // until cursor B
    SizeColumns();
}

void ValuesTable::SetFile(const LogColumns* columns, const plot::DecimationCache* cache, const RangeStats* stats,
                          const render::ChannelSet& shown) {
    m_columns = columns;
    m_cache = cache;
    m_stats = stats;
    m_shown = shown;
    m_rows = InGroupOrder(shown);
    setRowCount(static_cast<int>(m_rows.size()));
    const render::Theme theme = render::ThemeForWindowColor(palette().color(QPalette::Window));
    for (int r = 0; r < rowCount(); ++r) {
        const std::size_t c = m_rows[static_cast<std::size_t>(r)];
        auto* name = new QTableWidgetItem(ChannelSwatch(c, theme), ChannelName(c));
        name->setData(kChannelRole, static_cast<int>(c));
        setVerticalHeaderItem(r, name);
    }
    SizeColumns();
}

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

std::optional<std::size_t> ValuesTable::ChannelOfRow(int row) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return std::nullopt;
    return m_rows[static_cast<std::size_t>(row)];
}

void ValuesTable::SetCell(int row, ValueColumn column, const QString& text) {
    QTableWidgetItem* cell = item(row, ColumnOf(column));
    if (!cell) {
        cell = new QTableWidgetItem;
        cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setItem(row, ColumnOf(column), cell);
    }
    cell->setText(text);  // an unchanged text changes nothing and paints nothing
}

void ValuesTable::ShowView(std::size_t first, std::size_t last) {
    const bool inFile = m_columns && first < last && last <= m_columns->size();
    m_first = inFile ? first : 0;
    m_last = inFile ? last : 0;
    for (int r = 0; r < rowCount(); ++r) {
        const std::size_t c = m_rows[static_cast<std::size_t>(r)];
        if (inFile) {
            const ChannelStats s = StatsOf(m_columns->channels[c], first, last);
            SetCell(r, ValueColumn::MinInView, FormatValue(c, s.min));
            SetCell(r, ValueColumn::MaxInView, FormatValue(c, s.max));
            SetCell(r, ValueColumn::MeanInView, FormatMean(c, s.mean));
        } else {
            for (const ValueColumn column : {ValueColumn::MinInView, ValueColumn::MaxInView, ValueColumn::MeanInView})
                SetCell(r, column, QString());
        }
    }
}

void ValuesTable::ShowCursors(const std::optional<std::size_t>& cursorA, const std::optional<std::size_t>& cursorB) {
    const std::size_t records = m_columns ? m_columns->size() : 0;
    const bool hasA = cursorA && *cursorA < records;
    const bool hasB = hasA && m_stats && cursorB && *cursorB < records;
    const std::size_t a = hasA ? *cursorA : 0;
    const std::size_t b = hasB ? *cursorB : 0;
    m_a = hasA ? std::optional<std::size_t>(a) : std::nullopt;
    m_b = hasB ? std::optional<std::size_t>(b) : std::nullopt;
    for (int column = 0; column < kValueColumnCount; ++column) {
        if (NeedsCursorB(ValueAt(column)) && isColumnHidden(column) == hasB) setColumnHidden(column, !hasB);
    }
    constexpr ValueColumn kOfB[] = {ValueColumn::AtB, ValueColumn::Difference, ValueColumn::MinAB, ValueColumn::MaxAB,
                                    ValueColumn::MeanAB};
    for (int r = 0; r < rowCount(); ++r) {
        const std::size_t c = m_rows[static_cast<std::size_t>(r)];
        if (!hasA) SetCell(r, ValueColumn::AtA, QString());
        if (!hasB) {
            for (const ValueColumn column : kOfB) SetCell(r, column, QString());
        }
        if (!hasA) continue;
        const std::vector<std::int16_t>& values = m_columns->channels[c];
        SetCell(r, ValueColumn::AtA, FormatValue(c, values[a]));
        if (hasB) {
            const ChannelStats s = m_stats->Of(c, std::min(a, b), std::max(a, b) + 1);
            SetCell(r, ValueColumn::AtB, FormatValue(c, values[b]));
            SetCell(r, ValueColumn::Difference, FormatDifference(c, int{values[b]} - int{values[a]}));
            SetCell(r, ValueColumn::MinAB, FormatValue(c, s.min));
            SetCell(r, ValueColumn::MaxAB, FormatValue(c, s.max));
            SetCell(r, ValueColumn::MeanAB, FormatMean(c, s.mean));
        }
    }
}

int ValuesTable::FullWidth() const {
    return verticalHeader()->sizeHint().width() + m_columnsWidth + 2 * frameWidth() +
           style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

QString ValuesTable::CopyText(const QLocale& shown, const QString& fileName) const {
    QLocale locale = shown;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    const auto number = [&](std::size_t c, double stored, int extraDecimals) {
        const int decimals = (kChannels[c].hundredths ? 2 : 0) + extraDecimals;
        return locale.toString(stored * render::DisplayScale(c), 'f', decimals);
    };
    const QChar tab = QLatin1Char('\t');
    const QChar line = QLatin1Char('\n');
    // Which records the numbers are of: each number a cell of its own.
    QString text = tr("File") + tab + fileName + line;
    text += tab + tr("Record") + tab + tr("Run time") + line;
    const auto where = [&](const QString& what, std::size_t record) {
        text += what + tab + locale.toString(static_cast<qulonglong>(record + 1)) + tab +
                locale.toString(m_columns->runtime[record]) + line;
    };
    if (m_columns && m_a) where(tr("A"), *m_a);
    if (m_columns && m_b) where(tr("B"), *m_b);
    if (m_columns && m_first < m_last) {
        where(tr("First in view"), m_first);
        where(tr("Last in view"), m_last - 1);
    }
    text += line;
    for (const std::size_t c : m_rows)
        text += tab + ChannelName(c) + QStringLiteral(" (") + UnitSymbol(kChannels[c].unit) + QLatin1Char(')');
    text += line;
    for (int column = 0; column < kValueColumnCount; ++column) {
        const ValueColumn value = ValueAt(column);
        if (isColumnHidden(column)) continue;
        if (!m_columns || (OfTheView(value) && m_first >= m_last) || (!OfTheView(value) && !m_a) ||
            (NeedsCursorB(value) && !m_b)) {
            continue;
        }
        text += ValueColumnTitle(value);
        for (const std::size_t c : m_rows) {
            const std::vector<std::int16_t>& values = m_columns->channels[c];
            const std::size_t lo = m_a && m_b ? std::min(*m_a, *m_b) : 0;
            const std::size_t hi = m_a && m_b ? std::max(*m_a, *m_b) + 1 : 0;
            QString cell;
            switch (value) {
                case ValueColumn::AtA: cell = number(c, values[*m_a], 0); break;
                case ValueColumn::AtB: cell = number(c, values[*m_b], 0); break;
                case ValueColumn::Difference: cell = number(c, int{values[*m_b]} - int{values[*m_a]}, 0); break;
                case ValueColumn::MinInView: cell = number(c, StatsOf(values, m_first, m_last).min, 0); break;
                case ValueColumn::MaxInView: cell = number(c, StatsOf(values, m_first, m_last).max, 0); break;
                case ValueColumn::MeanInView: cell = number(c, StatsOf(values, m_first, m_last).mean, 1); break;
                case ValueColumn::MinAB: cell = number(c, m_stats->Of(c, lo, hi).min, 0); break;
                case ValueColumn::MaxAB: cell = number(c, m_stats->Of(c, lo, hi).max, 0); break;
                case ValueColumn::MeanAB: cell = number(c, m_stats->Of(c, lo, hi).mean, 1); break;
            }
            text += tab + cell;
        }
        text += line;
    }
    return text;
}

void ValuesTable::SizeColumns() {
    // Every value a column can show lies between the file's lowest and highest record of its
    // channel, and every difference within their span; with equally wide digits the texts of
    // those bounds are the widest.
    const QFontMetrics metrics(font());
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) +
                       metrics.horizontalAdvance(QLatin1Char('0'));
    std::array<int, kValueColumnCount> widths{};
    for (int column = 0; column < kValueColumnCount; ++column)
        widths[static_cast<std::size_t>(column)] = horizontalHeader()->sectionSizeHint(column);
    const auto widen = [&](std::initializer_list<ValueColumn> columns, const QString& text) {
        const int width = metrics.horizontalAdvance(text) + margin;
        for (const ValueColumn column : columns) {
            int& w = widths[static_cast<std::size_t>(ColumnOf(column))];
            w = std::max(w, width);
        }
    };
    using V = ValueColumn;
    for (const std::size_t c : m_rows) {
        if (!m_columns || !m_cache || m_columns->size() == 0) break;
        const plot::Extremes e = m_cache->pyramid(c).Query(0, m_columns->size());
        const std::int16_t lo = m_columns->channels[c][e.minAt];
        const std::int16_t hi = m_columns->channels[c][e.maxAt];
        for (const std::int16_t v : {lo, hi}) {
            widen({V::AtA, V::MinInView, V::MaxInView, V::AtB, V::MinAB, V::MaxAB}, FormatValue(c, v));
            widen({V::MeanInView, V::MeanAB}, FormatMean(c, v));
        }
        widen({V::Difference}, FormatDifference(c, int{hi} - int{lo}));
        widen({V::Difference}, FormatDifference(c, int{lo} - int{hi}));
    }
    m_columnsWidth = 0;
    for (int column = 0; column < kValueColumnCount; ++column) {
        setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
        m_columnsWidth += widths[static_cast<std::size_t>(column)];
    }
}

}  // namespace kx470::viewer
