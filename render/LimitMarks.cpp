// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/LimitMarks.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

#include "measure/Channels.h"
#include "measure/Excursions.h"
#include "plot/RecordX.h"
#include "render/ChannelStyle.h"
#include "render/PlotLayout.h"

namespace kx470::render {

namespace {

// The pixel columns of records first to last as they own them: from half way to the record
// before to half way to the record after (a record's own column always).
std::pair<int, int> OwnedColumns(const PlotLayout& l, const plot::RecordX& x, std::size_t first, std::size_t last) {
    const auto column = [&](double xValue) { return static_cast<int>(std::floor(l.PixelX(xValue))); };
    int left = column(x.At(first));
    int right = column(x.At(last));
    if (first > 0) left = std::min(left, column((x.At(first - 1) + x.At(first)) / 2.0) + 1);
    if (last + 1 < x.size()) right = std::max(right, column((x.At(last) + x.At(last + 1)) / 2.0));
    return {left, right};
}

// The label's text: "dc1 max 14.40", with an arrow where the limit lies beyond the pane.
QString LabelText(std::size_t channel, bool max, std::int64_t steps, int beyond) {
    const std::string value = measure::FormatLimit(channel, steps);
    QString text =
        InputName(channel) + (max ? QStringLiteral(" max ") : QStringLiteral(" min ")) + QString::fromStdString(value);
    if (beyond < 0) text += QStringLiteral(" \u2191");
    if (beyond > 0) text += QStringLiteral(" \u2193");
    return text;
}

}  // namespace

void PlaceLimitMarks(const PlotLayout& layout, const LogColumns& columns, const measure::Limits& limits,
                     std::size_t first, std::size_t end, const QFontMetrics& metrics, LimitMarks& out) {
    out.clear();
    if (limits.empty()) return;
    // The limits of the channels in view, by pane.
    measure::Limits shown;
    std::vector<std::size_t> paneOf;
    for (const measure::ChannelLimit& limit : limits) {
        for (std::size_t p = 0; p < layout.panes.size(); ++p) {
            const auto& channels = layout.panes[p].channels;
            if (std::find(channels.begin(), channels.end(), limit.channel) != channels.end()) {
                shown.push_back(limit);
                paneOf.push_back(p);
            }
        }
    }
    if (shown.empty()) return;
    out.dash = std::max(4.0, std::round(metrics.height() / 3.0));
    const int gap = std::max(2, metrics.height() / 6);
    // Lines and labels. A label sits just above its line at the pane's left, or below it where
    // the pane's top is too near; one that would cover an earlier label of its pane moves right.
    std::vector<std::vector<QRect>> taken(layout.panes.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const Pane& pane = layout.panes[paneOf[i]];
        const QRect& a = pane.area;
        const std::size_t channel = shown[i].channel;
        for (const bool max : {true, false}) {
            const std::optional<std::int64_t>& steps = max ? shown[i].max : shown[i].min;
            if (!steps) continue;
            LimitMark mark;
            mark.pane = paneOf[i];
            mark.channel = channel;
            mark.y = static_cast<int>(std::floor(pane.y.ToPixel(static_cast<double>(*steps) * DisplayScale(channel))));
            const int beyond = mark.y < a.top() ? -1 : mark.y > a.bottom() ? 1 : 0;
            mark.inPane = beyond == 0;
            mark.text = LabelText(channel, max, *steps, beyond);
            const QSize size(metrics.horizontalAdvance(mark.text) + 2, metrics.height());
            int top = mark.y - gap - size.height();
            if (beyond < 0 || (beyond == 0 && top < a.top())) top = beyond < 0 ? a.top() + 1 : mark.y + gap;
            if (beyond > 0) top = a.bottom() + 1 - size.height();
            top = std::clamp(top, a.top(), std::max(a.top(), a.bottom() + 1 - size.height()));
            QRect label(QPoint(a.left() + 4, top), size);
            for (bool moved = true; moved;) {
                moved = false;
                for (const QRect& other : taken[mark.pane]) {
                    if (other.intersects(label)) {
                        label.moveLeft(other.right() + 1 + 3 * gap);
                        moved = true;
                    }
                }
            }
            taken[mark.pane].push_back(label);
            mark.label = label.intersected(a);
            out.marks.push_back(mark);
        }
    }
    // The shades: the records outside, with the neighbours beyond the view's edges so that an
    // excursion running on past an edge is shaded up to it.
    const std::size_t from = first > 0 ? first - 1 : 0;
    const std::size_t to = std::min(columns.size(), end + 1);
    if (from >= to) return;
    const plot::RecordX x(columns, layout.axis);
    const measure::LimitCheck check = measure::CheckLimits(columns, shown, from, to, measure::TimeBase());
    for (std::size_t i = 0; i < check.channels.size(); ++i) {
        const QRect& a = layout.panes[paneOf[i]].area;
        const std::size_t start = out.shades.size();
        for (const measure::Excursion& e : check.channels[i].excursions) {
            auto [left, right] = OwnedColumns(layout, x, e.first, e.last);
            left = std::max(left, a.left());
            right = std::min(right, a.right());
            if (left > right) continue;
            // Excursions a pixel column apart or less are one shade.
            if (out.shades.size() > start && out.shades.back().rect.right() + 1 >= left) {
                out.shades.back().rect.setRight(std::max(out.shades.back().rect.right(), right));
                continue;
            }
            out.shades.push_back({paneOf[i], QRect(QPoint(left, a.top()), QPoint(right, a.bottom()))});
        }
    }
}

QColor LimitShadeColor(Theme theme) {
    return theme == Theme::Dark ? QColor::fromRgb(0x38321c) : QColor::fromRgb(0xffffdc);
}

QPen LimitPen(const QColor& color, double dash) {
    QPen pen(color, 0);
    pen.setDashPattern({dash, dash});
    return pen;
}

}  // namespace kx470::render
