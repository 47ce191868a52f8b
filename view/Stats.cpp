// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/Stats.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "measure/Excursions.h"
#include "measure/Integrals.h"
#include "measure/JsonWriter.h"
#include "measure/Verdict.h"
#include "viewer/LimitsText.h"

namespace kx470::view {

namespace {

// Turns a span of records into statistics, as an aligned text table or as one JSON object. Both
// forms take the charge and energy from one Integrate call over the span, in the time base of the
// facts, then walk the channels in InGroupOrder and ask StatsOf for each one's minimum, maximum
// and mean. An empty span never reaches StatsOf and shows dashes or null instead. Limits are
// checked separately over the same span, so the verdict and the figures speak of the same records.
QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// One shown channel with an integral is enough to give the whole table its Ah/Wh column.
bool AnyIntegral(const render::ChannelSet& channels) {
    for (std::size_t c = 0; c < measure::kAllChannelCount; ++c) {
        if (channels.test(c) && measure::HasIntegral(c)) return true;
    }
    return false;
}

// The limits' lines under the table: the verdict, then each limit's verdict and time outside.
std::string LimitsLines(const measure::LimitCheck& check) {
    std::string out = "Limits: " + std::string(check.Pass() ? "pass" : "FAIL") + "\n";
    for (const measure::ChannelCheck& c : check.channels)
        out += viewer::LimitLine(c, check.timeBase).toStdString() + "\n";
    return out;
}

}  // namespace

std::string StatsText(const LogColumns& columns, RecordSpan span, const render::ChannelSet& channels,
                      const viewer::FileFacts& facts) {
    // The span is half open: first 4 and last 10 hold 6 records, shown to the user as 5 to 10.
    const bool any = span.first < span.last;
    const bool integrals = AnyIntegral(channels);
    const QString records = QString::number(span.last - span.first);
    const measure::RangeIntegrals integral =
        measure::Integrate(columns, span.first, span.last, facts.timeBase.timeBase);
    std::vector<QStringList> rows{{QStringLiteral("channel"), QStringLiteral("records"), QStringLiteral("min"),
                                   QStringLiteral("max"), QStringLiteral("mean")}};
    // The header and the rows below gain this cell under the same condition. The widths are sized
    // by the header, so a longer row would index past their end.
    if (integrals) rows.front() << QStringLiteral("Ah/Wh");
    for (const std::size_t c : viewer::InGroupOrder(channels)) {
        QStringList row{viewer::ChannelLabel(c, facts.names), records};
        if (!any) {
            // Three dashes stand for min, max and mean, which keeps the cell count equal to the
            // header's.
            row << QStringLiteral("-") << QStringLiteral("-") << QStringLiteral("-");
        } else {
            const viewer::ChannelStats s = viewer::StatsOf(columns, c, span.first, span.last);
            row << viewer::FormatValue(c, s.min) << viewer::FormatValue(c, s.max) << viewer::FormatMeanWithUnit(c, s);
        }
        if (integrals) {
            // A channel without an integral still gets an empty cell, so that its row has as many
            // cells as the others.
            const std::optional<double> v = integral.Of(c);
            row << (v && any ? viewer::FormatIntegral(c, *v) : QString());
        }
        rows.push_back(row);
    }
    // The header is the first of the rows, so its words count towards the widths too.
    std::vector<qsizetype> width(rows.front().size(), 0);
    for (const QStringList& row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i)
            width[static_cast<std::size_t>(i)] = std::max(width[static_cast<std::size_t>(i)], row[i].size());
    }
    // Each arg call fills the lowest marker left, so their order matters. The last call passes two
    // texts at once, so a percent sign in the first is not taken for a marker.
    QString out = any ? QStringLiteral("Records %1 to %2 of %3, %4; %5\n")
                            .arg(span.first + 1)
                            .arg(span.last)
                            .arg(columns.size())
                            .arg(viewer::SpanOfRecords(columns, span.first, span.last, facts.timeBase.timeBase),
                                 viewer::TimeBaseText(facts.timeBase))
                      : QStringLiteral("No records\n");
    // The test of any also guards span.last - 1, which would wrap for an empty span at 0.
    if (any && facts.clock) {
        out += QStringLiteral("First record %1; last record %2\n")
                   .arg(Utf8(facts.clock->Text(span.first)), Utf8(facts.clock->Text(span.last - 1)));
    }
    for (const QStringList& row : rows) {
        // Only the label is padded on its right; the cells after it are padded on their left, so
        // that the numbers line up at their ends.
        QStringList cells{row[0].leftJustified(width[0])};
        for (qsizetype i = 1; i < row.size(); ++i)
            cells.push_back(row[i].rightJustified(width[static_cast<std::size_t>(i)]));
        // No spaces after the last number where the integral column is empty.
        out += cells.join(QStringLiteral("  ")).trimmed() + QLatin1Char('\n');
    }
    return out.toStdString() + LimitsText(columns, span, facts);
}

std::string LimitsText(const LogColumns& columns, RecordSpan span, const viewer::FileFacts& facts) {
    if (facts.limits.empty()) return {};
    return LimitsLines(measure::CheckLimits(columns, facts.limits, span.first, span.last, facts.timeBase.timeBase));
}

std::string StatsJson(const LogColumns& columns, RecordSpan span, const render::ChannelSet& channels,
                      const viewer::FileFacts& facts) {
    const bool any = span.first < span.last;
    const std::string records = std::to_string(span.last - span.first);
    const measure::TimeBase timeBase = facts.timeBase.timeBase;
    const measure::RangeIntegrals integral = measure::Integrate(columns, span.first, span.last, timeBase);
    std::string entries;
    for (const std::size_t c : viewer::InGroupOrder(channels)) {
        // These hold finished JSON text, so the preset goes out as a bare null when there are no
        // records.
        std::string min = "null", max = "null", mean = "null";
        if (any) {
            const viewer::ChannelStats s = viewer::StatsOf(columns, c, span.first, span.last);
            min = measure::JsonNumber(c, s.min);
            max = measure::JsonNumber(c, s.max);
            mean = measure::JsonMeanNumber(c, s);
        }
        // A channel that belongs to no input has kNoInput here, which must not be used as an index
        // into the names.
        const std::size_t input = measure::ChannelOf(c).input;
        const QString name = input != measure::kNoInput ? facts.names[input] : QString();
        if (!entries.empty()) entries += ',';
        // Numbers go in as they are. The input's name passes through JsonString, which brings its
        // own quotes and escapes what a user may have typed; an empty name becomes null.
        entries += R"({"channel":")" + std::string(measure::ChannelOf(c).name) + R"(","unit":")" +
                   std::string(measure::UnitSymbol(measure::ChannelOf(c).quantity)) + R"(","input_name":)" +
                   (name.isEmpty() ? std::string("null") : measure::JsonString(name.toStdString())) + R"(,"records":)" +
                   records + R"(,"min":)" + min + R"(,"max":)" + max + R"(,"mean":)" + mean;
        // The key appears only for a channel that has an integral, and its name depends on the
        // channel.
        if (const std::optional<double> v = integral.Of(c))
            entries += ",\"" + std::string(measure::IntegralJsonKey(c)) + "\":" + measure::IntegralJsonNumber(*v);
        entries += '}';
    }
    // Without records the null is returned before the index is used, so the 0 passed below for an
    // empty span is never looked up. A clock that does not know the record gives null as well.
    const auto time = [&](std::size_t record) -> std::string {
        if (!any || !facts.clock) return "null";
        const std::optional<measure::Instant> at = facts.clock->At(record);
        return at ? measure::JsonString(measure::FormatIsoLocal(*at)) : std::string("null");
    };
    const std::string null = "null";
    // The check's members as --check --json writes them, and the file's marks.
    std::string more;
    if (!facts.limits.empty()) {
        measure::JsonObject limits;
        measure::AddLimitsJson(limits, measure::CheckLimits(columns, facts.limits, span.first, span.last, timeBase));
        // The outer braces are cut off so that the members join the object built here: {"a":1} has
        // 7 characters, and 5 from position 1 leave "a":1. This relies on Text() ending with the
        // closing brace, with no newline after it.
        const std::string object = limits.Text();
        more += "," + object.substr(1, object.size() - 2);
    }
    more += ",\"marks\":" + measure::MarksJson(facts.marks);
    // first is raised by one to count from 1, while last, being one past the end, already is the
    // last record's number: a span of 4 to 10 gives 5, 10 and 6 records.
    return R"({"first":)" + (any ? std::to_string(span.first + 1) : null) + R"(,"last":)" +
           (any ? std::to_string(span.last) : null) + R"(,"records":)" + records + R"(,"duration_s":)" +
           measure::SpanSecondsText(integral.counts, timeBase) + R"(,"time_breaks":)" +
           std::to_string(integral.breaks) + R"(,"time_base_s":)" + timeBase.SecondsText() + R"(,"first_time":)" +
           time(span.first) + R"(,"last_time":)" + time(any ? span.last - 1 : 0) + R"(,"channels":[)" + entries + "]" +
           more + "}\n";
}

}  // namespace kx470::view
