// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Marks panel (View > Marks): the file's marks (measure/Marks.h), a row each with its
// records (numbered from 1, as the readout numbers them) and its note. A click or Enter on a
// row asks to go to that mark, Delete to remove it. Without marks the panel says how to make one.

#include <QWidget>

#include <cstddef>
#include <vector>

#include "measure/Marks.h"

class QLabel;
class QTableWidget;

namespace kx470::viewer {

class MarksPanel : public QWidget {
    Q_OBJECT
public:
    explicit MarksPanel(QWidget* parent = nullptr);

    // The marks to list; those naming records past recordCount are left out (a hand-edited
    // settings file may name them). Rows stand for the marks' indices in marks.
    void ShowMarks(const std::vector<measure::Mark>& marks, std::size_t recordCount);

    QTableWidget* List() const { return m_list; }
    QString EmptyText() const;
    // Narrow: beside the Excursions panel the marks leave it the room.
    QSize sizeHint() const override;

signals:
    // The mark's index in the marks shown.
    void markChosen(std::size_t index);
    void markRemoved(std::size_t index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_empty = nullptr;
    QTableWidget* m_list = nullptr;
    std::vector<std::size_t> m_indices;  // the mark of each row
};

}  // namespace kx470::viewer
