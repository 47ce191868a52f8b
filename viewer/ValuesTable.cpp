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

}  // namespace

ValuesTable::ValuesTable(QWidget* parent) : QTableWidget(0, ColumnCount, parent) {
    setHorizontalHeaderLabels({tr("Channel"), tr("At A"), tr("Min in view"), tr("Max in view"), tr("Mean in view"),
                               tr("At B"), tr("B \u2212 A"), tr("Min A..B"), tr("Max A..B"), tr("Mean A..B")});
    // Cursor B's columns next to cursor A's; the view's statistics after them.
    for (int column = AtB; column < ColumnCount; ++column) {
        horizontalHeader()->moveSection(horizontalHeader()->visualIndex(column), AtA + 1 + column - AtB);
    }
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);  // Tab leaves the table; the arrows move between its cells
    setSelectionBehavior(QAbstractItemView::SelectRows);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setIconSize(QSize(10, 10));
    auto* cell = new ValueCell(this);
    for (int column = AtA; column < ColumnCount; ++column) setItemDelegateForColumn(column, cell);
    for (int column = AtB; column < ColumnCount; ++column) setColumnHidden(column, true);  // until cursor B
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
    for (int r = 0; r < rowCount(); ++r) {
        const std::size_t c = m_rows[static_cast<std::size_t>(r)];
        SetCell(r, Channel, ChannelName(c));
        QTableWidgetItem* name = item(r, Channel);
        name->setIcon(ChannelSwatch(c, render::ThemeForWindowColor(palette().color(QPalette::Window))));
        name->setData(kChannelRole, static_cast<int>(c));
    }
    SizeColumns();
}

void ValuesTable::changeEvent(QEvent* event) {
    QTableWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange) return;
    // The swatches in the theme's colours, as the plot draws the lines.
    const render::Theme theme = render::ThemeForWindowColor(palette().color(QPalette::Window));
    for (int r = 0; r < rowCount(); ++r) {
        if (QTableWidgetItem* name = item(r, Channel))
            name->setIcon(ChannelSwatch(m_rows[static_cast<std::size_t>(r)], theme));
    }
}

std::optional<std::size_t> ValuesTable::ChannelOfRow(int row) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return std::nullopt;
    return m_rows[static_cast<std::size_t>(row)];
}

void ValuesTable::SetCell(int row, int column, const QString& text) {
    QTableWidgetItem* cell = item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        if (column != Channel) cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setItem(row, column, cell);
    }
    cell->setText(text);  // an unchanged text changes nothing and paints nothing
}

void ValuesTable::ShowView(std::size_t first, std::size_t last) {
    const bool inFile = m_columns && first < last && last <= m_columns->size();
    m_first = inFile ? first : 0;
    m_last = inFile ? last : 0;
    for (int r = 0; r < rowCount(); ++r) {
        const std::size_t c = m_rows[static_cast<std::size_t>(r)];
        if (m_columns && first < last && last <= m_columns->size()) {
            const ChannelStats s = StatsOf(m_columns->channels[c], first, last);
            SetCell(r, MinInView, FormatValue(c, s.min));
            SetCell(r, MaxInView, FormatValue(c, s.max));
            SetCell(r, MeanInView, FormatMean(c, s.mean));
        } else {
            for (const int column : {MinInView, MaxInView, MeanInView}) SetCell(r, column, QString());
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
    for (int column = AtB; column < ColumnCount; ++column) {
        if (isColumnHidden(column) == hasB) setColumnHidden(column, !hasB);
    }
    for (int r = 0; r < rowCount(); ++r) {
        const std::size_t c = m_rows[static_cast<std::size_t>(r)];
        if (!hasA) {
            for (const int column : {AtA, AtB, Difference, MinAB, MaxAB, MeanAB}) SetCell(r, column, QString());
            continue;
        }
        const std::vector<std::int16_t>& values = m_columns->channels[c];
        SetCell(r, AtA, FormatValue(c, values[a]));
        if (hasB) {
            const ChannelStats s = m_stats->Of(c, std::min(a, b), std::max(a, b) + 1);
            SetCell(r, AtB, FormatValue(c, values[b]));
            SetCell(r, Difference, FormatDifference(c, int{values[b]} - int{values[a]}));
            SetCell(r, MinAB, FormatValue(c, s.min));
            SetCell(r, MaxAB, FormatValue(c, s.max));
            SetCell(r, MeanAB, FormatMean(c, s.mean));
        } else {
            for (const int column : {AtB, Difference, MinAB, MaxAB, MeanAB}) SetCell(r, column, QString());
        }
    }
}

QString ValuesTable::CopyText(const QLocale& shown) const {
    QLocale locale = shown;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    const auto number = [&](std::size_t c, double stored, int extraDecimals) {
        const int decimals = (kChannels[c].hundredths ? 2 : 0) + extraDecimals;
        return locale.toString(stored * render::DisplayScale(c), 'f', decimals);
    };
    QString text;
    for (const std::size_t c : m_rows) {
        text += QLatin1Char('\t') + ChannelName(c) + QStringLiteral(" (") + UnitSymbol(kChannels[c].unit) +
                QLatin1Char(')');
    }
    text += QLatin1Char('\n');
    for (int visual = 1; visual < ColumnCount; ++visual) {
        const int column = horizontalHeader()->logicalIndex(visual);
        if (isColumnHidden(column)) continue;
        const bool byView = column == MinInView || column == MaxInView || column == MeanInView;
        if (!m_columns || (byView && m_first >= m_last) || (!byView && !m_a) || (column >= AtB && !m_b)) continue;
        text += horizontalHeaderItem(column)->text();
        for (const std::size_t c : m_rows) {
            const std::vector<std::int16_t>& values = m_columns->channels[c];
            const std::size_t lo = m_a && m_b ? std::min(*m_a, *m_b) : 0;
            const std::size_t hi = m_a && m_b ? std::max(*m_a, *m_b) + 1 : 0;
            QString cell;
            switch (column) {
                case AtA: cell = number(c, values[*m_a], 0); break;
                case AtB: cell = number(c, values[*m_b], 0); break;
                case Difference: cell = number(c, int{values[*m_b]} - int{values[*m_a]}, 0); break;
                case MinInView: cell = number(c, StatsOf(values, m_first, m_last).min, 0); break;
                case MaxInView: cell = number(c, StatsOf(values, m_first, m_last).max, 0); break;
                case MeanInView: cell = number(c, StatsOf(values, m_first, m_last).mean, 1); break;
                case MinAB: cell = number(c, m_stats->Of(c, lo, hi).min, 0); break;
                case MaxAB: cell = number(c, m_stats->Of(c, lo, hi).max, 0); break;
                case MeanAB: cell = number(c, m_stats->Of(c, lo, hi).mean, 1); break;
                default: break;
            }
            text += QLatin1Char('\t') + cell;
        }
        text += QLatin1Char('\n');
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
    std::array<int, ColumnCount> widths{};
    for (int column = AtA; column < ColumnCount; ++column) widths[column] = horizontalHeader()->sectionSizeHint(column);
    const auto widen = [&](std::initializer_list<int> columns, const QString& text) {
        const int width = metrics.horizontalAdvance(text) + margin;
        for (const int column : columns) widths[column] = std::max(widths[column], width);
    };
    for (const std::size_t c : m_rows) {
        if (!m_columns || !m_cache || m_columns->size() == 0) break;
        const plot::Extremes e = m_cache->pyramid(c).Query(0, m_columns->size());
        const std::int16_t lo = m_columns->channels[c][e.minAt];
        const std::int16_t hi = m_columns->channels[c][e.maxAt];
        for (const std::int16_t v : {lo, hi}) {
            widen({AtA, MinInView, MaxInView, AtB, MinAB, MaxAB}, FormatValue(c, v));
            widen({MeanInView, MeanAB}, FormatMean(c, v));
        }
        widen({Difference}, FormatDifference(c, int{hi} - int{lo}));
        widen({Difference}, FormatDifference(c, int{lo} - int{hi}));
    }
    resizeColumnToContents(Channel);
    for (int column = AtA; column < ColumnCount; ++column) setColumnWidth(column, widths[column]);
}

}  // namespace kx470::viewer
