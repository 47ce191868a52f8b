// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A folder's summary (summary/SummarizeSet.h) as a table model: a row a file, in the columns of
// kx470-cli summary's table and in its texts, the note (the reader's message for a file that
// could not be read, "repeats FILE") second. Each cell also has a key to sort by (kSortRole): numbers as numbers, a
// file that was not read after every file that was.

#include <QAbstractTableModel>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "summary/FileSummary.h"

namespace kx470::viewer {

class FolderSummaryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kSortRole = Qt::UserRole + 1;

    explicit FolderSummaryModel(QObject* parent = nullptr);

    // The rows of a run; verdict: a profile with limits was used, so the verdict's columns are there.
    void SetRows(std::vector<summary::FileSummary> rows, bool verdict);
    const std::vector<summary::FileSummary>& Rows() const { return m_rows; }
    // The file of a row: its path as the summary read it (bytes).
    const std::string& FileOf(int row) const { return m_rows[static_cast<std::size_t>(row)].file; }
    // The column of a heading ("Records"), or -1.
    int ColumnOf(const QString& heading) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    enum class Column;
    std::vector<Column> m_columns;
    std::vector<summary::FileSummary> m_rows;
    QString Text(const summary::FileSummary& row, Column column) const;
    QVariant SortKey(const summary::FileSummary& row, Column column) const;
};

}  // namespace kx470::viewer
