// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Excursions panel (View > Excursions): each stretch of records outside a limit of the
// profile (measure/Excursions.h), of the whole file or of the records in view, a row each with
// its channel, limit, first and last record (numbered from 1, as the readout numbers them),
// duration with the time base, worst value and whether it counts against the verdict; a line
// above says how many there are and the verdict. A click or Enter on a row asks for cursors A
// and B on that excursion. Without a profile or limits the panel says so instead of a list.

#include <QAbstractTableModel>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "measure/Excursions.h"
#include "render/PlotLayout.h"

class QComboBox;
class QLabel;
class QTableView;

namespace kx470::viewer {

// The rows of the list: every excursion of a check, in record order (of the same first
// record, in the channels' order).
class ExcursionsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Channel, Limit, First, Last, Duration, Worst, Counts, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;
    void SetCheck(const measure::LimitCheck& check, const render::InputNames& names);
    const measure::Excursion* At(int row) const;
    // The row of an excursion equal to this one, if any.
    std::optional<int> RowOf(const measure::Excursion& excursion) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // A cell's text.
    static QString Text(const measure::Excursion& e, int column, measure::TimeBase timeBase,
                        const render::InputNames& names);

private:
    std::vector<measure::Excursion> m_rows;
    measure::TimeBase m_timeBase;
    render::InputNames m_names;
};

class ExcursionsPanel : public QWidget {
    Q_OBJECT
public:
    enum class Scope { File, View };

    explicit ExcursionsPanel(QWidget* parent = nullptr);

    // The excursions of check; its first and last records say which records it covers.
    void ShowCheck(const measure::LimitCheck& check, const render::InputNames& names);
    // The columns as wide as the widest text of any range of the file whose whole check this
    // is (a part of an excursion lasts no longer and is no worse than all of it), so that they
    // stand still while the view's list follows the view: measured from a few texts of each
    // limit, not from every row (a noisy channel has tens of thousands).
    void FitColumns(const measure::LimitCheck& fileCheck, const render::InputNames& names);
    // No list: the text says why (no file, no profile, no limits).
    void ShowNone(const QString& why);

    Scope CurrentScope() const;
    QTableView* List() const { return m_list; }
    const ExcursionsModel& Model() const { return *m_model; }
    // The line above the list, or the text of the empty state.
    QString Summary() const;
    // As wide as the list's columns, so that the panel asks for room to show them all.
    QSize sizeHint() const override;

signals:
    void scopeChanged();
    // A row was clicked or Enter pressed on it.
    void excursionChosen(const measure::Excursion& excursion);

private:
    void Choose(const QModelIndex& index);

    QComboBox* m_scope = nullptr;
    QLabel* m_summary = nullptr;
    QTableView* m_list = nullptr;
    ExcursionsModel* m_model = nullptr;
};

}  // namespace kx470::viewer
