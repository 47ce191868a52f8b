// SPDX-License-Identifier: GPL-3.0-or-later
// The values table's columns of files laid over the shown one: a group for each other file,
// after the table's own columns, so that the table of one file stays as it is.

#include <QFontMetrics>
#include <QHeaderView>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "measure/Channels.h"
#include "viewer/Channels.h"
#include "viewer/CompareValues.h"
#include "viewer/ValuesTable.h"

namespace kx470::viewer {

namespace {

// A file's group: value at A, difference at A, value at B, difference at B.
constexpr int kGroupColumns = 4;
constexpr int kOfB = 2;  // the group's first column of cursor B

// The lowest and highest value of a channel in a file; none without records.
std::optional<std::pair<std::int64_t, std::int64_t>> RangeOf(const LogColumns& file, std::size_t c) {
    if (file.size() == 0) return std::nullopt;
    std::int64_t lo = measure::ValueAt(file, c, 0);
    std::int64_t hi = lo;
    for (std::size_t i = 1; i < file.size(); ++i) {
        const std::int64_t v = measure::ValueAt(file, c, i);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    return std::pair{lo, hi};
}

}  // namespace

void ValuesTable::SetCompared(std::vector<const LogColumns*> files, const QStringList& labels) {
    if (files.size() < 2) {
        files.clear();
    }
    m_compared = std::move(files);
    m_comparedLabels = m_compared.empty() ? QStringList() : labels;
    const int groups = m_compared.empty() ? 0 : static_cast<int>(m_compared.size()) - 1;
    // The groups made anew, so that they are placed anew below; the table's own columns keep
    // their places.
    setColumnCount(kValueColumnCount);
    setColumnCount(kValueColumnCount + groups * kGroupColumns);
    for (int k = 1; k <= groups; ++k) {
        const QString& name = m_comparedLabels[k];
        const QString& reference = m_comparedLabels.front();
        const QString titles[kGroupColumns] = {
            tr("At A: %1").arg(name), QStringLiteral("A: %1 \u2212 %2").arg(name, reference), tr("At B: %1").arg(name),
            QStringLiteral("B: %1 \u2212 %2").arg(name, reference)};
        for (int j = 0; j < kGroupColumns; ++j) {
            const int column = kValueColumnCount + (k - 1) * kGroupColumns + j;
            // On two lines, the file's name below, as narrow as the values; read out on one.
            QString shown = titles[j];
            shown[shown.indexOf(j % 2 == 0 ? QStringLiteral(": ") : QStringLiteral(" \u2212 ")) +
                  (j % 2 == 0 ? 1 : 0)] = QLatin1Char('\n');
            auto* header = new QTableWidgetItem(shown);
            header->setData(Qt::AccessibleTextRole, titles[j]);
            setHorizontalHeaderItem(column, header);
            setColumnHidden(column, j >= kOfB);  // until B is set
        }
    }
    // Shown beside the cursors' own values (after "B \u2212 A"), where they are read
    // together, not past the statistics; the columns' order in the model stays.
    QHeaderView* header = horizontalHeader();
    const int after = header->visualIndex(ColumnOf(ValueColumn::Difference));
    for (int i = 0; i < groups * kGroupColumns; ++i)
        header->moveSection(header->visualIndex(kValueColumnCount + i), after + 1 + i);
    SizeColumns();
    ShowComparedCursors(std::nullopt, std::nullopt);
}

void ValuesTable::ShowComparedCursors(const std::optional<std::vector<std::optional<std::size_t>>>& atA,
                                      const std::optional<std::vector<std::optional<std::size_t>>>& atB) {
    m_comparedAtA = m_compared.empty() ? std::nullopt : atA;
    m_comparedAtB = m_compared.empty() ? std::nullopt : atB;
    if (m_compared.empty()) return;
    const int groups = static_cast<int>(m_compared.size()) - 1;
    for (int k = 0; k < groups; ++k) {
        for (int j = kOfB; j < kGroupColumns; ++j) {
            const int column = kValueColumnCount + k * kGroupColumns + j;
            if (isColumnHidden(column) != !atB) setColumnHidden(column, !atB);
        }
    }
    for (int r = 0; r < rowCount(); ++r) {
        const std::size_t c = m_rows[static_cast<std::size_t>(r)];
        std::optional<ComparedValues> at[2];
        if (atA) at[0] = CompareAt(c, m_compared, *atA);
        if (atB) at[1] = CompareAt(c, m_compared, *atB);
        for (int k = 1; k <= groups; ++k) {
            const int first = kValueColumnCount + (k - 1) * kGroupColumns;
            for (int cursor = 0; cursor < 2; ++cursor) {
                const std::optional<ComparedValues>& v = at[cursor];
                const QString texts[2] = {v ? v->values[k] : QString(), v ? v->differences[k] : QString()};
                for (int j = 0; j < 2; ++j) {
                    const int column = first + cursor * kOfB + j;
                    QTableWidgetItem* cell = item(r, column);
                    if (!cell) {
                        cell = new QTableWidgetItem;
                        cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                        setItem(r, column, cell);
                    }
                    cell->setText(texts[j]);
                }
            }
        }
    }
}

QString ValuesTable::ComparedCopyRows(const QLocale& locale) const {
    QString text;
    for (std::size_t k = 1; k < m_compared.size(); ++k) {
        const int first = kValueColumnCount + static_cast<int>(k - 1) * kGroupColumns;
        for (const auto& [records, offset] : {std::pair{&m_comparedAtA, 0}, std::pair{&m_comparedAtB, kOfB}}) {
            if (!*records || (*records)->size() != m_compared.size()) continue;
            const std::optional<std::size_t> own = (**records)[k];
            const std::optional<std::size_t> reference = (**records)[0];
            for (int j = 0; j < 2; ++j) {
                text += horizontalHeaderItem(first + offset + j)->data(Qt::AccessibleTextRole).toString();
                for (const std::size_t c : m_rows) {
                    QString cell;
                    if (own && *own < m_compared[k]->size()) {
                        const auto value = static_cast<double>(measure::ValueAt(*m_compared[k], c, *own));
                        if (j == 0) {
                            cell = CopyNumber(locale, c, value, 0);
                        } else if (reference && *reference < m_compared.front()->size()) {
                            cell = CopyNumber(
                                locale, c,
                                value - static_cast<double>(measure::ValueAt(*m_compared.front(), c, *reference)), 0);
                        }
                    }
                    text += QLatin1Char('\t') + cell;
                }
                text += QLatin1Char('\n');
            }
        }
    }
    return text;
}

int ValuesTable::SizeComparedColumns(const QFontMetrics& metrics, int margin) {
    if (m_compared.empty()) return 0;
    // As the table's own: every value lies within its file's range of the channel, every
    // difference within the span of the two files' ranges.
    int total = 0;
    for (std::size_t k = 1; k < m_compared.size(); ++k) {
        int valueWidth = 0;
        int differenceWidth = 0;
        for (const std::size_t c : m_rows) {
            const auto own = RangeOf(*m_compared[k], c);
            const auto reference = RangeOf(*m_compared.front(), c);
            if (!own) continue;
            for (const std::int64_t v : {own->first, own->second})
                valueWidth = std::max(valueWidth, metrics.horizontalAdvance(FormatValue(c, v)) + margin);
            if (!reference) continue;
            for (const std::int64_t d : {own->second - reference->first, own->first - reference->second})
                differenceWidth = std::max(differenceWidth, metrics.horizontalAdvance(FormatDifference(c, d)) + margin);
        }
        for (int j = 0; j < kGroupColumns; ++j) {
            const int column = kValueColumnCount + static_cast<int>(k - 1) * kGroupColumns + j;
            const int width =
                std::max(horizontalHeader()->sectionSizeHint(column), j % 2 == 0 ? valueWidth : differenceWidth);
            setColumnWidth(column, width);
            total += width;
        }
    }
    return total;
}

}  // namespace kx470::viewer
