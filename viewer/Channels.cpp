// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/Channels.h"

#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "plot/RecordX.h"
#include "render/ChannelStyle.h"

namespace kx470::viewer {

namespace {

// The battery reads in volts too, so it is ruled out by its index. The bound is tested before
// kChannels is read because power channels are numbered from kChannelCount up and have no entry
// there.
bool IsAcOrDcVolts(std::size_t c) {
    return c != kBatteryChannel && c < kChannelCount && kChannels[c].unit == Unit::Volts;
}

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

// The list is built on the first call and kept for the program's life, so callers may hold the
// reference.
const std::vector<ChannelGroup>& ChannelGroups() {
    static const std::vector<ChannelGroup> groups = [] {
        std::vector<ChannelGroup> g;
        for (std::size_t input = 0; input < measure::kInputCount; ++input) {
            const measure::InputInfo& in = measure::kInputs[input];
            std::vector<std::size_t> channels{in.volts, in.amps};
            if (in.ac) channels.push_back(in.amps + 1);  // the speed
            channels.push_back(measure::PowerChannel(input));
            // The AC inputs come first in kInputs and DC numbering starts again at 1: with two AC
            // inputs, input 1 is AC 2 and input 2 is 2 + 1 - 2, DC 1.
            const std::size_t number = in.ac ? input + 1 : input + 1 - measure::kAcInputCount;
            g.push_back({(in.ac ? QStringLiteral("AC %1") : QStringLiteral("DC %1")).arg(number), channels, input});
        }
        g.push_back({QStringLiteral("Temperature"), {kTemperatureChannel}, measure::kNoInput});
        g.push_back({QStringLiteral("Battery"), {kBatteryChannel}, measure::kNoInput});
        return g;
    }();
    return groups;
}

QString GroupTitle(const ChannelGroup& group, const render::InputNames& names) {
    // kNoInput has to be tested first, since it is no index into names.
    if (group.input == measure::kNoInput || names[group.input].isEmpty()) return group.title;
    return group.title + QStringLiteral(" (") + names[group.input] + QLatin1Char(')');
}

// Walks the groups rather than the set's bits, because a power channel's index lies after all the
// measured ones while its place in the list is beside its input's volts and amps.
std::vector<std::size_t> InGroupOrder(const render::ChannelSet& channels) {
    std::vector<std::size_t> order;
    for (const ChannelGroup& g : ChannelGroups()) {
        for (const std::size_t c : g.channels) {
            if (channels.test(c)) order.push_back(c);
        }
    }
    return order;
}

std::optional<render::ClockAxis> ClockAxisOf(const LogColumns& columns, const measure::RecordClock& clock) {
    // A clock that knows no record has its first known record after its last. The second test
    // keeps the run-time lookups below inside the columns.
    if (clock.firstKnown() > clock.lastKnown() || clock.lastKnown() >= columns.size()) return std::nullopt;
    // The ends are stored as run times, not record numbers, so the axis still holds when only a
    // slice of the file is drawn.
    return render::ClockAxis{clock.anchor().instant,
                             static_cast<double>(columns.runtime[clock.anchor().record]),
                             clock.timeBase(),
                             static_cast<double>(columns.runtime[clock.firstKnown()]),
                             static_cast<double>(columns.runtime[clock.lastKnown()]),
                             Utf8(std::string(measure::ClockSourceText(clock.anchor().source)))};
}

QString TimeBaseText(const measure::TimeBaseChoice& choice) {
    return Utf8(choice.timeBase.Statement()) + QStringLiteral(" (") +
           Utf8(std::string(measure::TimeBaseSourceText(choice.source))) + QLatin1Char(')');
}

// Takes a record index from 0 and shows it from 1, so index 8 reads "record 9". The index must lie
// within the columns.
QString RecordLine(const QString& name, const LogColumns& columns, std::size_t record, const FileFacts& facts) {
    QString line = QStringLiteral("%1: record %2, run time %3").arg(name).arg(record + 1).arg(columns.runtime[record]);
    if (facts.clock) line += QStringLiteral("; ") + Utf8(facts.clock->Text(record));
    return line;
}

// Adds up only the steps where the run time rises, so a restart of the counter takes nothing away.
// Run times 10, 20, 5, 15 give 10 + 10 = 20 counts and 1 break. A repeated run time counts as a
// break too.
QString SpanOfRecords(const LogColumns& columns, std::size_t first, std::size_t last, measure::TimeBase timeBase) {
    std::int64_t counts = 0;
    std::size_t breaks = 0;
    // Written as i + 1 < last so that an empty range or a single record runs no step and no
    // subtraction can wrap below zero.
    for (std::size_t i = first; i + 1 < last; ++i) {
        const std::int64_t step = std::int64_t{columns.runtime[i + 1]} - columns.runtime[i];
        if (step > 0)
            counts += step;
        else
            ++breaks;
    }
    QString text = QStringLiteral("run time ") + Utf8(measure::SpanText(counts, timeBase));
    if (breaks == 1) text += QStringLiteral(", 1 break in the run time");
    if (breaks > 1) text += QStringLiteral(", %1 breaks in the run time").arg(breaks);
    return text;
}

// Unlike SpanOfRecords, the span here is the plain difference of the two run times, negative when
// B's is the lower. With A on the first and B on the last of run times 10, 20, 5, 15 it is 5, and
// the break is reported beside it.
QStringList CursorLines(const LogColumns& columns, std::size_t a, std::optional<std::size_t> b,
                        const FileFacts& facts) {
    QStringList lines{RecordLine(QStringLiteral("A"), columns, a, facts)};
    if (b) {
        const std::int64_t runTime = std::int64_t{columns.runtime[*b]} - columns.runtime[a];
        // Both cursors' records count, in either order: indices 8 and 3 give 8 - 3 + 1 = 6.
        const std::size_t records = std::max(a, *b) - std::min(a, *b) + 1;
        lines << RecordLine(QStringLiteral("B"), columns, *b, facts);
        QString span =
            QStringLiteral(", run time B \u2212 A: ") + Utf8(measure::SpanText(runTime, facts.timeBase.timeBase));
        // Breaks between them, where the run time did not rise: the span then is not the time.
        std::size_t breaks = 0;
        // Stops before the later cursor, so i + 1 is at most that cursor's record. Each comparison
        // adds 0 or 1, and equal run times count as a break, as in SpanOfRecords.
        for (std::size_t i = std::min(a, *b); i < std::max(a, *b); ++i)
            breaks += columns.runtime[i + 1] <= columns.runtime[i];
        if (breaks == 1) span += QStringLiteral(", 1 break in the run time");
        if (breaks > 1) span += QStringLiteral(", %1 breaks in the run time").arg(breaks);
        lines << (records == 1 ? QStringLiteral("A to B: 1 record")
                               : QStringLiteral("A to B: %1 records").arg(records)) +
                     span + QStringLiteral("; ") + Utf8(facts.timeBase.timeBase.Statement());
    }
    return lines;
}

QString ChannelName(std::size_t channel) { return render::ChannelName(channel); }

QString ChannelLabel(std::size_t channel, const render::InputNames& names) {
    return render::LegendName(channel, names);
}

QString ChannelShortName(std::size_t channel) {
    // These two are settled before the quantity is looked at, which would not tell the battery
    // from an input's volts.
    if (channel == kTemperatureChannel) return QStringLiteral("Temperature");
    if (channel == kBatteryChannel) return QStringLiteral("Battery");
    switch (measure::ChannelOf(channel).quantity) {
        case measure::Quantity::Volts: return QStringLiteral("Volts");
        case measure::Quantity::Amps: return QStringLiteral("Amps");
        case measure::Quantity::Rpm: return QStringLiteral("Speed");
        case measure::Quantity::Watts: return QStringLiteral("Power");
        case measure::Quantity::VoltAmperes: return QStringLiteral("Apparent power");
        case measure::Quantity::Celsius: break;
    }
    return ChannelName(channel);
}

QIcon ChannelSwatch(std::size_t channel, render::Theme theme) {
    const QColor color = render::ChannelColor(channel, theme);
    QPixmap pixmap(12, 12);
    if (render::ChannelDash(channel) == render::LineDash::Solid) {
        pixmap.fill(color);
    } else {
        // Dashed as its line is where records lie apart: two bars and a gap.
        pixmap.fill(Qt::transparent);
        // The painter lives only in this block, so painting has ended before the icon is made from
        // the pixmap.
        QPainter p(&pixmap);
        p.fillRect(QRect(0, 3, 5, 6), color);
        p.fillRect(QRect(8, 3, 4, 6), color);
    }
    return QIcon(pixmap);
}

QString UnitOf(std::size_t channel) {
    return Utf8(std::string(measure::UnitSymbol(measure::ChannelOf(channel).quantity)));
}

// A channel changes when some value differs from its first one. A file with no records or just one
// has no such channel, so it opens with all AC and DC volts.
render::ChannelSet DefaultChannels(const LogColumns& columns) {
    render::ChannelSet changing;
    render::ChannelSet volts;
    for (std::size_t c = 0; c < kChannelCount; ++c) {
        if (!IsAcOrDcVolts(c)) continue;
        volts.set(c);
        const auto& v = columns.channels[c];
        if (!v.empty() && std::any_of(v.begin(), v.end(), [&](std::int16_t x) { return x != v.front(); })) {
            changing.set(c);
        }
    }
    return changing.any() ? changing : volts;
}

QString FormatValue(std::size_t channel, std::int64_t steps) {
    return Utf8(measure::FormatValueWithUnit(channel, steps));
}

QString FormatMeanWithUnit(std::size_t channel, const ChannelStats& stats) {
    return Utf8(measure::FormatMean(channel, stats)) + QLatin1Char(' ') + UnitOf(channel);
}

QString FormatDifference(std::size_t channel, std::int64_t steps) {
    const QString text = FormatValue(channel, steps);
    // FormatValue already writes the minus, so only a rise needs a sign added; zero gets none.
    return steps > 0 ? QLatin1Char('+') + text : text;
}

QString FormatIntegral(std::size_t channel, double value) {
    return Utf8(measure::FormatIntegral(value)) + QLatin1Char(' ') + Utf8(std::string(measure::IntegralUnit(channel)));
}

QString FormatBound(std::size_t channel, std::int64_t steps) {
    // The bound as typed: every decimal the channel's steps have.
    const int decimals = measure::ChannelOf(channel).decimals;
    const std::int64_t scale = decimals == 4 ? 10000 : decimals == 2 ? 100 : 1;
    // The sign is set aside until the end because whole-number division would lose it: -5 steps of
    // a hundredth give 0 and 05, then "-0.05".
    const std::int64_t magnitude = std::llabs(steps);
    QString text = QString::number(magnitude / scale);
    if (scale > 1)
        text += QLatin1Char('.') + QStringLiteral("%1").arg(magnitude % scale, decimals, 10, QLatin1Char('0'));
    // Zeros go only while more than two decimals remain: 18402500 steps become "1840.25", 18402510
    // become "1840.251", and 5000 stay at "0.50".
    if (decimals == 4) {
        // Power is shown with two decimals; more only where the bound has them.
        while (text.endsWith(QLatin1Char('0')) && text.size() - text.indexOf(QLatin1Char('.')) > 3) text.chop(1);
    }
    return (steps < 0 ? QStringLiteral("-") : QString()) + text + QLatin1Char(' ') + UnitOf(channel);
}

std::optional<std::int64_t> ParseValue(std::size_t channel, const QString& text) {
    // Needs a digit before the point, so ".5" is refused while "11." is accepted. Six whole digits
    // at most keep the scaled value far inside 64 bits.
    static const QRegularExpression number(QStringLiteral("^\\s*(-?)([0-9]{1,6})(?:\\.([0-9]*))?\\s*$"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const std::int64_t whole = m.captured(2).toLongLong();
    // Trailing zeros are dropped before the decimals are counted, so "1500.0" passes for a channel
    // without decimals.
    QString decimals = m.captured(3);
    while (decimals.endsWith(QLatin1Char('0'))) decimals.chop(1);
    const int places = measure::ChannelOf(channel).decimals;
    if (decimals.size() > places) return std::nullopt;
    std::int64_t steps = whole;
    // Appends one digit per decimal place, with 0 where none was typed: "11.5" at two places goes
    // 11, 115, 1150. The minus comes last, so "-0.05" keeps its sign although its whole part is 0.
    for (int i = 0; i < places; ++i) steps = 10 * steps + (i < decimals.size() ? decimals[i].digitValue() : 0);
    return m.captured(1).isEmpty() ? steps : -steps;
}

ChannelStats StatsOf(const LogColumns& columns, std::size_t channel, std::size_t first, std::size_t last) {
    return measure::StatsOf(columns, channel, first, last);
}

// The run-time sums are made here at once; the channels' sums wait for their first use.
RangeStats::RangeStats(const LogColumns& columns, const plot::DecimationCache& cache)
    : m_columns(&columns), m_cache(&cache), m_runTime(columns) {}

// Although const, this fills m_sums without a lock, so one object must not be used from two
// threads at once.
ChannelStats RangeStats::Of(std::size_t channel, std::size_t first, std::size_t last) const {
    std::vector<std::int64_t>& sums = m_sums[channel];
    const std::size_t n = m_columns->size();
    if (sums.empty()) {
        // One entry more than there are records lets last be the file's end. Values 5, 7, 9 give
        // 0, 5, 12, 21, and records [1, 3) sum to 21 - 5 = 16. It also leaves the vector non-empty
        // for a file without records, so empty means not yet made.
        sums.resize(n + 1);
        std::int64_t sum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            sums[i] = sum;
            sum += measure::ValueAt(*m_columns, channel, i);
        }
        sums[n] = sum;
    }
    ChannelStats s;
    s.count = last - first;
    s.sum = sums[last] - sums[first];
    // The pyramid answers with record indices, so the values are read back from the array it was
    // built over. An empty range has no such record, hence the need for first < last.
    const auto extremes = [&](const auto& values, const auto& pyramid) {
        const plot::Extremes e = pyramid.Query(first, last);
        s.min = values[e.minAt];
        s.max = values[e.maxAt];
    };
    if (measure::IsPower(channel)) {
        // Power channels follow the measured ones in input order, so kChannelCount + 2 is the
        // power of input 2.
        const std::size_t input = channel - kChannelCount;
        extremes(m_cache->power(input), m_cache->powerPyramid(input));
    } else {
        extremes(m_columns->channels[channel], m_cache->pyramid(channel));
    }
    return s;
}

std::optional<double> RangeStats::IntegralOf(std::size_t channel, std::size_t first, std::size_t last,
                                             measure::TimeBase timeBase) const {
    if (!measure::HasIntegral(channel)) return std::nullopt;
    std::unique_ptr<measure::IntegralSums>& sums = m_integrals[channel];
    // The sums are made without a time base, which is applied on each query, so a change of time
    // base needs no rebuild.
    if (!sums) sums = std::make_unique<measure::IntegralSums>(*m_columns, channel);
    return sums->Of(first, last, timeBase);
}

std::optional<std::size_t> GoToTarget(const LogColumns& columns, GoToBy by, std::int64_t value,
                                      std::optional<std::size_t> after) {
    const std::size_t n = columns.size();
    if (by == GoToBy::Record) {
        // The test for values below 1 comes first, as a negative number turned unsigned would be
        // huge.
        if (value < 1 || static_cast<std::uint64_t>(value) > n) return std::nullopt;
        return static_cast<std::size_t>(value - 1);
    }
    if (by != GoToBy::RunTime) return std::nullopt;
    const std::size_t start = after ? *after + 1 : 0;
    for (std::size_t k = 0; k < n; ++k) {
        // Wraps past the end and tries the record at after last: with 5 records and after = 3 the
        // order is 4, 0, 1, 2, 3. A run time found only there leads back to it. With no records
        // the loop never runs, so there is no division by zero.
        const std::size_t i = (start + k) % n;
        if (columns.runtime[i] == value) return i;
    }
    return std::nullopt;
}

std::pair<std::size_t, std::size_t> RecordsInView(const LogColumns& columns, const render::PlotView& view) {
    const plot::RecordX x(columns, view.axis);
    const std::size_t first = x.FirstAtOrAfter(view.x0);
    // The second search continues from the first one's result. The record it finds is the first
    // one outside, so x = 0, 10, 20, 30 in a view [10, 30) give {1, 3}, and equal numbers mean no
    // record is in view.
    return {first, x.FirstAtOrAfter(view.x1, first)};
}

}  // namespace kx470::viewer
