// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A report of a range of a log file on one page: the file's name and modification time, the
// records and their run times with the span and the time base (and the clock times where a
// clock is set), the plot of the range with its legend and the cursors, and a table of each
// shown channel's values at the cursors and its minimum, maximum, mean and integral (charge,
// energy), of the records from A to B with cursor B, else of the records in view, with the
// window's headings; with a profile's limits (facts.limits, drawn in the plot too) their verdict
// over the records and the longest excursions, and the marks on the records with their notes. Drawn with any QPainter:
// a PDF, a printer's page, an image.

#include <QDateTime>
#include <QRect>
#include <QString>

#include <cstddef>
#include <optional>

#include "logfile/LogColumns.h"
#include "plot/DecimationCache.h"
#include "render/PlotLayout.h"
#include "viewer/Channels.h"

class QPainter;

namespace kx470::viewer {

struct ReportContent {
    QString title;                                 // the file's name
    QDateTime modified;                            // the file's modification time; not shown when invalid
    const LogColumns* columns = nullptr;           // the whole file (required); outlives the content
    const plot::DecimationCache* cache = nullptr;  // of the same columns, or null
    std::size_t first = 0;                         // records [first, last), counted from 0
    std::size_t last = 0;
    render::PlotView view;               // what the plot shows; view.shown are the table's channels
    std::optional<std::size_t> cursorA;  // records of columns, counted from 0
    std::optional<std::size_t> cursorB;  // only with cursorA
    FileFacts facts;                     // the time base, the clock (of columns), the inputs' names
};

// The view of records [first, last) alone on the axis asked for (by record when the run time
// goes backwards), as FitView fits a whole file.
render::PlotView RangeView(const LogColumns& columns, std::size_t first, std::size_t last, plot::XAxis axis,
                           render::ChannelSet shown);

// Draws the page into page (in the painter's coordinates, the area to print on): always dark
// text on white, whatever the theme. Sizes follow the device's resolution, so the plot is
// drawn at the page's own resolution and the text keeps its size in points.
void DrawReport(QPainter& painter, const QRect& page, const ReportContent& content);

}  // namespace kx470::viewer
