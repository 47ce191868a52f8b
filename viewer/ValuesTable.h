// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The viewer's table of values: a row for each shown channel with its value at cursor A and the
// minimum, maximum, mean, integral (charge, energy) and time outside its limits of the records
// in view; with cursor B also the value at B, B - A and the same statistics of the records from
// A to B (ValueColumn, in that order).
//
// A cursor key changes dozens of cells at once, so the table is built to make that cheap: the
// columns are as wide as the widest text the file's values can give (measured when the file or
// the rows change, never per key, so they also stand still while the cursor moves), and a cell
// is painted as plain text instead of through the style's item layout. Only the cells whose
// text changed are painted again.

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTableWidget>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "logfile/LogColumns.h"
#include "measure/Limits.h"
#include "plot/DecimationCache.h"
#include "render/PlotLayout.h"
#include "viewer/ValueColumns.h"

namespace kx470::viewer {

class RangeStats;
struct FileFacts;

class ValuesTable : public QTableWidget {
    Q_OBJECT
public:
    // Each shown channel is a row, headed with the channel's name and colour: the row headers
    // stay in place while the columns scroll, so a number never loses its name.
    explicit ValuesTable(QWidget* parent = nullptr);

    // The file (null for none), its decimation cache, the range statistics and what is known
    // of its time and inputs; all outlive their use here or are replaced first. Rows for the
    // shown channels, in the logger's order.
    void SetFile(const LogColumns* columns, const plot::DecimationCache* cache, const RangeStats* stats,
                 const FileFacts* facts, const render::ChannelSet& shown);
    // The view's statistics of records [first, last); none when first == last.
    void ShowView(std::size_t first, std::size_t last);
    void ShowCursors(const std::optional<std::size_t>& cursorA, const std::optional<std::size_t>& cursorB);

    // The channel a row shows.
    std::optional<std::size_t> ChannelOfRow(int row) const;
    // The column that shows a value.
    static int ColumnOf(ValueColumn value) { return static_cast<int>(value); }

    // Files laid over the shown one (files[0], the reference, is the shown file; labels by
    // file): beside the cursors' own values (after B - A, as shown; after the table's own
    // columns in the model), a group for each other file with its value at
    // cursor A at the aligned record ("At A: NAME"), its difference to the reference there
    // ("A: NAME \u2212 REF"), and the same for B ("At B: NAME", "B: NAME \u2212 REF") while
    // B is set. Fewer than two files: the table's own columns alone. The files outlive their
    // use here or are replaced first; SetFile keeps them. (ValuesTableCompare.cpp)
    void SetCompared(std::vector<const LogColumns*> files, const QStringList& labels);
    // Each file's record at cursor A and at B (by file; none where it has none there), or
    // none for a cursor that is not set.
    void ShowComparedCursors(const std::optional<std::vector<std::optional<std::size_t>>>& atA,
                             const std::optional<std::vector<std::optional<std::size_t>>>& atB);
    std::size_t ComparedCount() const { return m_compared.size(); }

    // The width that shows every column without scrolling, cursor B's too.
    int FullWidth() const;

    // The table for a spreadsheet, tab-separated: a row naming the file (fileName), the records
    // and run times of cursors A and B and of the first and last record in view (and their
    // clock times with a clock), each number in a cell of its own, the time base and the
    // durations in seconds; an empty row; then a column per shown channel headed with its name
    // and unit ("dc1 volts (V)"), a row per shown value (in the table's order) headed with its
    // name, the numbers bare in the locale's format without group separators (the integrals'
    // units in their rows' headings: "Ah/Wh A..B" holds Ah for amps, Wh or VAh for power);
    // with files compared, a row for each of their shown columns after those ("At A: NAME";
    // empty where a file has no record there).
    QString CopyText(const QLocale& locale, const QString& fileName) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void SetCell(int row, ValueColumn column, const QString& text);
    // The shown file's limit of channel c, if it has one.
    const measure::ChannelLimit* LimitOf(std::size_t c) const;
    // The time records [first, last) of channel c spent outside its limit, in run-time counts;
    // none for a channel without one.
    std::optional<std::int64_t> OutsideCounts(std::size_t c, std::size_t first, std::size_t last) const;
    void SizeColumns();
    // A number for CopyText: bare, in the locale, with the channel's decimals and extraDecimals more.
    static QString CopyNumber(const QLocale& locale, std::size_t c, double steps, int extraDecimals);
    // CopyText's rows of the compared files: a row for each of their shown columns.
    QString ComparedCopyRows(const QLocale& locale) const;
    // The compared files' columns as wide as their widest text can be; their widths.
    int SizeComparedColumns(const QFontMetrics& metrics, int margin);

    const LogColumns* m_columns = nullptr;
    const plot::DecimationCache* m_cache = nullptr;
    const RangeStats* m_stats = nullptr;
    const FileFacts* m_facts = nullptr;
    render::ChannelSet m_shown;
    std::vector<std::size_t> m_rows;  // the channel of each row
    std::size_t m_first = 0;          // the records in view, [m_first, m_last)
    std::size_t m_last = 0;
    std::optional<std::size_t> m_a;  // the cursors shown
    std::optional<std::size_t> m_b;
    int m_columnsWidth = 0;                     // of all columns, cursor B's too
    bool m_anyIntegral = false;                 // a shown channel has a charge or an energy
    bool m_anyLimit = false;                    // a shown channel has a limit
    std::vector<const LogColumns*> m_compared;  // the files compared, the reference first; or none
    QStringList m_comparedLabels;
    std::optional<std::vector<std::optional<std::size_t>>> m_comparedAtA;  // each file's record at A
    std::optional<std::vector<std::optional<std::size_t>>> m_comparedAtB;
};

}  // namespace kx470::viewer
