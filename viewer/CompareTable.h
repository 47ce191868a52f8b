// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The viewer's table of files laid over each other, shown below the values table only while
// there are some: a row for each shown channel, and for cursor A (and B) a column group with
// each file's value at the aligned record and each other file's difference to the reference.

#include <QStringList>
#include <QTableWidget>

#include <cstddef>
#include <optional>
#include <vector>

#include "logfile/LogColumns.h"
#include "render/PlotLayout.h"

namespace kx470::viewer {

class CompareTable : public QTableWidget {
    Q_OBJECT
public:
    explicit CompareTable(QWidget* parent = nullptr);

    // The files (the reference first) with their labels, and the shown channels; the columns
    // outlive their use here or are replaced first.
    void SetFiles(std::vector<const LogColumns*> files, const QStringList& labels, const render::ChannelSet& shown,
                  const render::InputNames& names);
    // Each file's record at cursor A and at B (by file; none where it has none there), or
    // none for a cursor that is not set.
    void ShowCursors(const std::optional<std::vector<std::optional<std::size_t>>>& atA,
                     const std::optional<std::vector<std::optional<std::size_t>>>& atB);

private:
    std::vector<const LogColumns*> m_files;
    QStringList m_labels;
    std::vector<std::size_t> m_rows;
};

}  // namespace kx470::viewer
