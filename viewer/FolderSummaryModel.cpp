// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/FolderSummaryModel.h"

#include <QFileInfo>

#include "measure/Channels.h"
#include "measure/Integrals.h"
#include "measure/TimeBase.h"
#include "viewer/FileNames.h"

namespace kx470::viewer {

// The energies' columns follow Energy, one an input.
enum class FolderSummaryModel::Column {
    File,
    Port,
    PluggedIn,
    Records,
    RunTime,
    Duration,
    BatteryMin,
    TemperatureMax,
    Verdict,
    Excursions,
    Note,
    Energy,
};

namespace {

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

QString ShortName(const std::string& path) { return QFileInfo(DisplayName(path)).fileName(); }

}  // namespace

FolderSummaryModel::FolderSummaryModel(QObject* parent) : QAbstractTableModel(parent) { SetRows({}, false); }

void FolderSummaryModel::SetRows(std::vector<summary::FileSummary> rows, bool verdict) {
    beginResetModel();
    m_rows = std::move(rows);
    // The note second: a broken file's message and a repeat are what a look at a folder is for.
    m_columns = {Column::File,    Column::Note,     Column::Port,       Column::PluggedIn,     Column::Records,
                 Column::RunTime, Column::Duration, Column::BatteryMin, Column::TemperatureMax};
    for (std::size_t dc = 0; dc < measure::kDcInputCount; ++dc)
        m_columns.push_back(static_cast<Column>(static_cast<int>(Column::Energy) + static_cast<int>(dc)));
    if (verdict) m_columns.insert(m_columns.begin() + 2, {Column::Verdict, Column::Excursions});
    endResetModel();
}

int FolderSummaryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FolderSummaryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

int FolderSummaryModel::ColumnOf(const QString& heading) const {
    for (int c = 0; c < columnCount(); ++c) {
        if (headerData(c, Qt::Horizontal).toString() == heading) return c;
    }
    return -1;
}

QVariant FolderSummaryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const Column column = m_columns[static_cast<std::size_t>(section)];
    switch (column) {
        case Column::File: return tr("File");
        case Column::Port: return tr("Port");
        case Column::PluggedIn: return tr("Plugged in");
        case Column::Records: return tr("Records");
        case Column::RunTime: return tr("Run time");
        case Column::Duration: return tr("Duration");
        case Column::BatteryMin: return tr("Battery min");
        case Column::TemperatureMax: return tr("Temperature max");
        case Column::Verdict: return tr("Verdict");
        case Column::Excursions: return tr("Excursions");
        case Column::Note: return tr("Note");
        default: return tr("DC %1 Wh").arg(static_cast<int>(column) - static_cast<int>(Column::Energy) + 1);
    }
}

QString FolderSummaryModel::Text(const summary::FileSummary& row, Column column) const {
    const QString none = QStringLiteral("-");
    switch (column) {
        case Column::File: return ShortName(row.file);
        case Column::Port: return row.origin.port.empty() ? none : FromUtf8(row.origin.port);
        case Column::PluggedIn: return row.origin.pluggedInLocal.empty() ? none : FromUtf8(row.origin.pluggedInLocal);
        case Column::Note:
            if (!row.Read()) return FromUtf8(row.error);
            return row.repeats ? tr("repeats %1").arg(ShortName(m_rows[*row.repeats].file)) : QString();
        default: break;
    }
    if (!row.Read()) return none;
    switch (column) {
        case Column::Records: return QString::number(row.records);
        case Column::RunTime:
            return row.firstRuntime ? QStringLiteral("%1..%2").arg(*row.firstRuntime).arg(*row.lastRuntime) : none;
        case Column::Duration: return FromUtf8(measure::SpanClockText(row.durationCounts, row.timeBase));
        case Column::BatteryMin:
            return row.batteryMin ? FromUtf8(measure::FormatValueWithUnit(kBatteryChannel, *row.batteryMin)) : none;
        case Column::TemperatureMax:
            return row.temperatureMax ? FromUtf8(measure::FormatValueWithUnit(kTemperatureChannel, *row.temperatureMax))
                                      : none;
        case Column::Verdict: return !row.pass ? none : *row.pass ? tr("pass") : tr("FAIL");
        case Column::Excursions: return row.pass ? QString::number(row.excursions) : none;
        default: {
            const auto dc = static_cast<std::size_t>(static_cast<int>(column) - static_cast<int>(Column::Energy));
            return FromUtf8(measure::FormatIntegral(row.energyWh[dc]));
        }
    }
}

QVariant FolderSummaryModel::SortKey(const summary::FileSummary& row, Column column) const {
    switch (column) {
        case Column::File: return ShortName(row.file);
        case Column::Port: return FromUtf8(row.origin.port);
        case Column::PluggedIn: return FromUtf8(row.origin.pluggedInLocal);
        case Column::Note: return Text(row, column);
        default: break;
    }
    // Files not read, and missing values, have none: QSortFilterProxyModel puts them after every
    // number in ascending order.
    if (!row.Read()) return {};
    switch (column) {
        case Column::Records: return static_cast<qulonglong>(row.records);
        case Column::RunTime: return row.firstRuntime ? QVariant(*row.firstRuntime) : QVariant();
        case Column::Duration: return row.DurationSeconds();
        case Column::BatteryMin: return row.batteryMin ? QVariant(static_cast<qlonglong>(*row.batteryMin)) : QVariant();
        case Column::TemperatureMax:
            return row.temperatureMax ? QVariant(static_cast<qlonglong>(*row.temperatureMax)) : QVariant();
        case Column::Verdict: return row.pass ? QVariant(*row.pass ? 1 : 0) : QVariant();
        case Column::Excursions: return row.pass ? QVariant(static_cast<qulonglong>(row.excursions)) : QVariant();
        default:
            return row.energyWh[static_cast<std::size_t>(static_cast<int>(column) - static_cast<int>(Column::Energy))];
    }
}

QVariant FolderSummaryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const summary::FileSummary& row = m_rows[static_cast<std::size_t>(index.row())];
    const Column column = m_columns[static_cast<std::size_t>(index.column())];
    switch (role) {
        case Qt::DisplayRole: return Text(row, column);
        case kSortRole: return SortKey(row, column);
        case Qt::ToolTipRole:
            return column == Column::File   ? DisplayName(row.file)
                   : column == Column::Note ? Text(row, column)
                                            : QVariant();
        case Qt::TextAlignmentRole: {
            const bool text = column == Column::File || column == Column::Port || column == Column::PluggedIn ||
                              column == Column::Verdict || column == Column::Note;
            return QVariant::fromValue(Qt::AlignVCenter | (text ? Qt::AlignLeft : Qt::AlignRight));
        }
        default: return {};
    }
}

}  // namespace kx470::viewer
