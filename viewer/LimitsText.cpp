// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/LimitsText.h"

#include <algorithm>
#include <string>

#include "measure/Channels.h"

namespace kx470::viewer {

namespace {

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString ChannelNameOf(std::size_t channel) { return Utf8(std::string(measure::ChannelOf(channel).name)); }

// "520 s (0:08:40)"
QString Span(std::int64_t counts, measure::TimeBase timeBase) {
    return Utf8(measure::SpanSecondsText(counts, timeBase) + " s (" + measure::SpanClockText(counts, timeBase) + ")");
}

QString Records(std::size_t first, std::size_t last) {
    return first == last ? QStringLiteral("record %1").arg(first + 1)
                         : QStringLiteral("records %1 to %2").arg(first + 1).arg(last + 1);
}

// " (5 of 9)" where some are left out.
QString OfAll(std::size_t shown, std::size_t all) {
    return shown == all ? QString() : QStringLiteral(" (%1 of %2)").arg(shown).arg(all);
}

}  // namespace

QString LimitLine(const measure::ChannelCheck& check, measure::TimeBase timeBase) {
    QString line =
        QStringLiteral("%1 (%2): %3, %4 outside")
            .arg(ChannelNameOf(check.limit.channel), Utf8(measure::LimitText(check.limit)),
                 check.Pass() ? QStringLiteral("pass") : QStringLiteral("FAIL"), Span(check.outsideCounts, timeBase));
    const std::size_t n = check.excursions.size();
    if (n > 0) line += QStringLiteral(" in %1 %2").arg(n).arg(n == 1 ? "excursion" : "excursions");
    return line;
}

QString ExcursionLine(const measure::Excursion& e, measure::TimeBase timeBase) {
    const bool below = e.side == measure::LimitSide::Below;
    return QStringLiteral("%1, %2: %3 %4 %5 for %6, %7 %8")
        .arg(ChannelNameOf(e.channel), Records(e.first, e.last), below ? "below" : "above",
             Utf8(measure::FormatLimit(e.channel, e.limit)),
             Utf8(std::string(measure::UnitSymbol(measure::ChannelOf(e.channel).quantity))),
             Span(e.durationCounts, timeBase), below ? "lowest" : "highest",
             Utf8(measure::FormatValueWithUnit(e.channel, e.worst)));
}

QString MarkLine(const measure::Mark& mark) {
    return mark.note.empty() ? Records(mark.first, mark.last)
                             : Records(mark.first, mark.last) + QStringLiteral(": ") + Utf8(mark.note);
}

std::vector<SectionLine> LimitsAndMarksLines(const measure::LimitCheck* check, const std::vector<measure::Mark>& marks,
                                             std::size_t first, std::size_t last, std::size_t mostLimits,
                                             std::size_t most) {
    std::vector<SectionLine> lines;
    const auto heading = [&](const QString& text) { lines.push_back({text, true}); };
    const auto line = [&](const QString& text) { lines.push_back({text, false}); };
    if (check != nullptr && !check->channels.empty()) {
        std::size_t failed = 0;
        for (const measure::ChannelCheck& c : check->channels) failed += c.Pass() ? 0 : 1;
        heading(failed == 0
                    ? QStringLiteral("Limits: pass (every limit holds)")
                    : QStringLiteral("Limits: FAIL (%1 of %2 limits failed)").arg(failed).arg(check->channels.size()));
        // The failed limits first, then those that hold, up to mostLimits of them.
        std::vector<const measure::ChannelCheck*> order;
        for (const measure::ChannelCheck& c : check->channels) {
            if (!c.Pass()) order.push_back(&c);
        }
        for (const measure::ChannelCheck& c : check->channels) {
            if (c.Pass()) order.push_back(&c);
        }
        const std::size_t listed = std::min(mostLimits, order.size());
        for (std::size_t i = 0; i < listed; ++i) line(LimitLine(*order[i], check->timeBase));
        if (listed < order.size()) {
            const std::size_t moreFailed = failed > listed ? failed - listed : 0;
            line(QStringLiteral("%1 more limits (%2 failed): kx470-view --check lists every one")
                     .arg(order.size() - listed)
                     .arg(moreFailed));
        }
        const std::vector<const measure::Excursion*> longest = measure::LongestExcursions(*check, most);
        if (!longest.empty()) {
            heading(QStringLiteral("Longest excursions%1:").arg(OfAll(longest.size(), check->CountingExcursions())));
            for (const measure::Excursion* e : longest) line(ExcursionLine(*e, check->timeBase));
        }
    }
    std::vector<const measure::Mark*> touching;
    for (const measure::Mark& m : marks) {
        if (m.first < last && m.last >= first) touching.push_back(&m);
    }
    if (!touching.empty()) {
        const std::size_t shown = std::min(most, touching.size());
        heading(QStringLiteral("Marks%1:").arg(OfAll(shown, touching.size())));
        for (std::size_t i = 0; i < shown; ++i) line(MarkLine(*touching[i]));
    }
    return lines;
}

}  // namespace kx470::viewer
