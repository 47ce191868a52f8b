// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/Stats.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "viewer/Channels.h"

namespace kx470::view {

// Computes statistics over one span for the chosen channels and writes them as an aligned text
// table or a JSON object. Both functions walk the channels in viewer::InGroupOrder, take the
// numbers from viewer::StatsOf and leave the formatting to the viewer's helpers, so the two
// outputs agree in order and source. An empty span does not reach StatsOf: the table shows dashes
// and the JSON null instead.
std::string StatsText(const LogColumns& columns, RecordSpan span, const render::ChannelSet& channels) {
    const bool any = span.first < span.last;
    const QString records = QString::number(span.last - span.first);
    std::vector<std::array<QString, 5>> rows{{QStringLiteral("channel"), QStringLiteral("records"),
                                              QStringLiteral("min"), QStringLiteral("max"), QStringLiteral("mean")}};
    for (const std::size_t c : viewer::InGroupOrder(channels)) {
        if (!any) {
            rows.push_back(
                {viewer::ChannelName(c), records, QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")});
            continue;
        }
        const viewer::ChannelStats s = viewer::StatsOf(columns.channels[c], span.first, span.last);
        rows.push_back({viewer::ChannelName(c), records, viewer::FormatValue(c, s.min), viewer::FormatValue(c, s.max),
                        viewer::FormatMean(c, s.mean)});
    }
    // Widths are known only once every row, header included, has been formatted, hence the
    // separate pass before any output.
    std::array<qsizetype, 5> width{};
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], row[i].size());
    }
    // The span counts from 0 with an exclusive end, so only first needs the + 1: [2, 5) of 10
    // records prints as Records 3 to 5 of 10.
    QString out =
        any ? QStringLiteral("Records %1 to %2 of %3\n").arg(span.first + 1).arg(span.last).arg(columns.size())
            : QStringLiteral("No records\n");
    for (const auto& row : rows) {
        QStringList cells{row[0].leftJustified(width[0])};
        for (std::size_t i = 1; i < row.size(); ++i) cells.push_back(row[i].rightJustified(width[i]));
        out += cells.join(QStringLiteral("  ")) + QLatin1Char('\n');
    }
    return out.toStdString();
}

std::string StatsJson(const LogColumns& columns, RecordSpan span, const render::ChannelSet& channels) {
    const bool any = span.first < span.last;
    const QString records = QString::number(span.last - span.first);
    const QString null = QStringLiteral("null");
    QStringList entries;
    for (const std::size_t c : viewer::InGroupOrder(channels)) {
        // These start as the bare word null and go into the template unquoted, so an empty span
        // still gives valid JSON.
        QString min = null, max = null, mean = null;
        if (any) {
            const viewer::ChannelStats s = viewer::StatsOf(columns.channels[c], span.first, span.last);
            min = viewer::FormatValueNumber(c, s.min);
            max = viewer::FormatValueNumber(c, s.max);
            mean = viewer::FormatMeanNumber(c, s.mean);
        }
        // Names and units are the program's own ASCII and "\u00b0C": nothing to escape.
        entries.push_back(
            QStringLiteral(R"({"channel":"%1","unit":"%2","records":%3,"min":%4,"max":%5,"mean":%6})")
                .arg(viewer::ChannelName(c), viewer::UnitSymbol(kChannels[c].unit), records, min, max, mean));
    }
    // The arg overload taking several strings replaces all markers in one pass, so text inside the
    // entries is not scanned for %1 again.
    const QString out = QStringLiteral(R"({"first":%1,"last":%2,"records":%3,"channels":[%4]})")
                            .arg(any ? QString::number(span.first + 1) : null, any ? QString::number(span.last) : null,
                                 records, entries.join(QLatin1Char(',')));
    return out.toStdString() + "\n";
}

}  // namespace kx470::view
