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

bool IsAcOrDcVolts(std::size_t c) { return c != kBatteryChannel && kChannels[c].unit == Unit::Volts; }

}  // namespace

const std::vector<ChannelGroup>& ChannelGroups() {
    static const std::vector<ChannelGroup> groups = [] {
        std::vector<ChannelGroup> g;
        for (std::size_t ac = 0; ac < 2; ++ac) {
            const std::size_t first = kFirstAcChannel + 3 * ac;
            g.push_back({QStringLiteral("AC %1").arg(ac + 1), {first, first + 1, first + 2}});
        }
        for (std::size_t dc = 0; dc < 10; ++dc) {
            const std::size_t first = kFirstDcChannel + 2 * dc;
            g.push_back({QStringLiteral("DC %1").arg(dc + 1), {first, first + 1}});
        }
        g.push_back({QStringLiteral("Temperature"), {kTemperatureChannel}});
        g.push_back({QStringLiteral("Battery"), {kBatteryChannel}});
        return g;
    }();
    return groups;
}

std::vector<std::size_t> InGroupOrder(const render::ChannelSet& channels) {
    std::vector<std::size_t> order;
    for (const ChannelGroup& g : ChannelGroups()) {
        for (const std::size_t c : g.channels) {
            if (channels.test(c)) order.push_back(c);
        }
    }
    return order;
}

QStringList CursorLines(const LogColumns& columns, std::size_t a, std::optional<std::size_t> b) {
    QStringList lines{QStringLiteral("A: record %1, run time %2").arg(a + 1).arg(columns.runtime[a])};
    if (b) {
        const std::int64_t runTime = std::int64_t{columns.runtime[*b]} - columns.runtime[a];
        const std::size_t records = std::max(a, *b) - std::min(a, *b) + 1;
        lines << QStringLiteral("B: record %1, run time %2").arg(*b + 1).arg(columns.runtime[*b]);
        lines << (records == 1 ? QStringLiteral("A to B: 1 record")
                               : QStringLiteral("A to B: %1 records").arg(records)) +
                     QStringLiteral(", run time B \u2212 A: %1").arg(runTime);
    }
    return lines;
}

QString ChannelName(std::size_t channel) {
    const std::string_view name = kChannels[channel].name;
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QString ChannelShortName(std::size_t channel) {
    if (channel == kTemperatureChannel) return QStringLiteral("Temperature");
    if (channel == kBatteryChannel) return QStringLiteral("Battery");
    switch (kChannels[channel].unit) {
        case Unit::Volts: return QStringLiteral("Volts");
        case Unit::Amps: return QStringLiteral("Amps");
        case Unit::Rpm: return QStringLiteral("Speed");
        case Unit::Celsius: break;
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
        QPainter p(&pixmap);
        p.fillRect(QRect(0, 3, 5, 6), color);
        p.fillRect(QRect(8, 3, 4, 6), color);
    }
    return QIcon(pixmap);
}

QString UnitSymbol(Unit unit) {
    switch (unit) {
        case Unit::Volts: return QStringLiteral("V");
        case Unit::Amps: return QStringLiteral("A");
        case Unit::Rpm: return QStringLiteral("rpm");
        case Unit::Celsius: return QStringLiteral("\u00b0C");
    }
    return {};
}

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

namespace {

// Written digit by digit: a cursor key formats dozens of cells.
QString StoredNumber(std::size_t channel, int stored, bool plusSign) {
    char text[16];
    char* const end = text + sizeof text;
    char* p = end;
    unsigned magnitude = stored < 0 ? 0u - static_cast<unsigned>(stored) : static_cast<unsigned>(stored);
    if (kChannels[channel].hundredths) {
        for (int i = 0; i < 2; ++i, magnitude /= 10) *--p = static_cast<char>('0' + magnitude % 10);
        *--p = '.';
    }
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (stored < 0) {
        *--p = '-';
    } else if (plusSign && stored > 0) {
        *--p = '+';
    }
    return QString::fromLatin1(p, end - p);
}

}  // namespace

QString FormatBound(std::size_t channel, int stored) {
    return StoredNumber(channel, stored, false) + QLatin1Char(' ') + UnitSymbol(kChannels[channel].unit);
}

std::optional<int> ParseValue(std::size_t channel, const QString& text) {
    static const QRegularExpression number(QStringLiteral("^\\s*(-?)([0-9]{1,6})(?:\\.([0-9]*))?\\s*$"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const int whole = m.captured(2).toInt();
    QString decimals = m.captured(3);
    while (decimals.endsWith(QLatin1Char('0'))) decimals.chop(1);
    const int places = kChannels[channel].hundredths ? 2 : 0;
    if (decimals.size() > places) return std::nullopt;
    int stored = whole;
    for (int i = 0; i < places; ++i) stored = 10 * stored + (i < decimals.size() ? decimals[i].digitValue() : 0);
    return m.captured(1).isEmpty() ? stored : -stored;
}

QString FormatValueNumber(std::size_t channel, std::int16_t stored) { return StoredNumber(channel, stored, false); }

QString FormatDifference(std::size_t channel, int storedDifference) {
    return StoredNumber(channel, storedDifference, true) + QLatin1Char(' ') + UnitSymbol(kChannels[channel].unit);
}

ChannelStats RangeStats::Of(std::size_t channel, std::size_t first, std::size_t last) const {
    const std::vector<std::int16_t>& values = m_columns->channels[channel];
    std::vector<std::int64_t>& sums = m_sums[channel];
    if (sums.empty()) {
        sums.resize(values.size() + 1);
        std::int64_t sum = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            sums[i] = sum;
            sum += values[i];
        }
        sums[values.size()] = sum;
    }
    const plot::Extremes e = m_cache->pyramid(channel).Query(first, last);
    ChannelStats s;
    s.min = values[e.minAt];
    s.max = values[e.maxAt];
    s.mean = static_cast<double>(sums[last] - sums[first]) / static_cast<double>(last - first);
    return s;
}

QString FormatMeanNumber(std::size_t channel, double storedMean) {
    const int decimals = kChannels[channel].hundredths ? 3 : 1;
    return QString::number(storedMean * render::DisplayScale(channel), 'f', decimals);
}

QString FormatValue(std::size_t channel, std::int16_t stored) {
    return FormatValueNumber(channel, stored) + QLatin1Char(' ') + UnitSymbol(kChannels[channel].unit);
}

QString FormatMean(std::size_t channel, double storedMean) {
    return FormatMeanNumber(channel, storedMean) + QLatin1Char(' ') + UnitSymbol(kChannels[channel].unit);
}

ChannelStats StatsOf(const std::vector<std::int16_t>& values, std::size_t first, std::size_t last) {
    ChannelStats s;
    s.min = s.max = values[first];
    std::int64_t sum = 0;
    for (std::size_t i = first; i < last; ++i) {
        const std::int16_t v = values[i];
        s.min = std::min(s.min, v);
        s.max = std::max(s.max, v);
        sum += v;
    }
    s.mean = static_cast<double>(sum) / static_cast<double>(last - first);
    return s;
}

std::optional<std::size_t> GoToTarget(const LogColumns& columns, GoToBy by, std::int64_t value,
                                      std::optional<std::size_t> after) {
    const std::size_t n = columns.size();
    if (by == GoToBy::Record) {
        if (value < 1 || static_cast<std::uint64_t>(value) > n) return std::nullopt;
        return static_cast<std::size_t>(value - 1);
    }
    const std::size_t start = after ? *after + 1 : 0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = (start + k) % n;
        if (columns.runtime[i] == value) return i;
    }
    return std::nullopt;
}

std::pair<std::size_t, std::size_t> RecordsInView(const LogColumns& columns, const render::PlotView& view) {
    const plot::RecordX x(columns, view.axis);
    const std::size_t first = x.FirstAtOrAfter(view.x0);
    return {first, x.FirstAtOrAfter(view.x1, first)};
}

}  // namespace kx470::viewer
