// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/CompareTable.h"

#include <QHeaderView>

#include "viewer/Channels.h"
#include "viewer/CompareValues.h"

namespace kx470::viewer {

// Fills a read-only grid from the files' columns and the records aligned with the cursors.
// SetFiles keeps the file pointers, labels and channel rows and leaves the table without columns;
// ShowCursors then builds columns and cells anew from that state on each call, so it has to be
// called again after SetFiles. The cells' text comes from CompareAt, once for each row and set
// cursor.
CompareTable::CompareTable(QWidget* parent) : QTableWidget(parent) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

void CompareTable::SetFiles(std::vector<const LogColumns*> files, const QStringList& labels,
                            const render::ChannelSet& shown, const render::InputNames& names) {
    m_files = std::move(files);
    m_labels = labels;
    m_rows = InGroupOrder(shown);
    setRowCount(static_cast<int>(m_rows.size()));
    QStringList headers;
    for (const std::size_t c : m_rows) headers << ChannelLabel(c, names);
    setVerticalHeaderLabels(headers);
    ShowCursors(std::nullopt, std::nullopt);
}

void CompareTable::ShowCursors(const std::optional<std::vector<std::optional<std::size_t>>>& atA,
                               const std::optional<std::vector<std::optional<std::size_t>>>& atB) {
    // A group a cursor: each file's value, then each other file's difference to the reference.
    QStringList headers;
    // Pointers into the caller's vectors, not copies: they hold for this call only.
    std::vector<const std::vector<std::optional<std::size_t>>*> groups;
    for (const auto& [letter, at] : {std::pair{QStringLiteral("A"), &atA}, std::pair{QStringLiteral("B"), &atB}}) {
        if (!*at) continue;
        groups.push_back(&**at);
        for (const QString& label : m_labels) headers << QStringLiteral("%1: %2").arg(letter, label);
        // Labels x, y, z give the columns x, y, z, y − x and z − x: 2n − 1 for n files, and twice
        // that when both cursors are set.
        for (qsizetype k = 1; k < m_labels.size(); ++k)
            headers << QStringLiteral("%1: %2 \u2212 %3").arg(letter, m_labels[k], m_labels.front());
    }
    setColumnCount(static_cast<int>(headers.size()));
    setHorizontalHeaderLabels(headers);
    for (int row = 0; row < static_cast<int>(m_rows.size()); ++row) {
        int column = 0;
        for (const auto* records : groups) {
            const ComparedValues v = CompareAt(m_rows[static_cast<std::size_t>(row)], m_files, *records);
            QStringList cells = v.values;
            // The first difference is the reference's empty one. It has no header, so keeping it
            // would push each later cell one column to the right.
            cells << v.differences.mid(1);
            for (const QString& text : cells) {
                auto* item = new QTableWidgetItem(text);
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                setItem(row, column++, item);
            }
        }
    }
}

}  // namespace kx470::viewer
