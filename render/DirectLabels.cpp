// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/DirectLabels.h"

#include <algorithm>

#include "render/ChannelStyle.h"

namespace kx470::render {

namespace {

constexpr int kFrame = 2;   // the pane's frame lies one pixel right of its area
constexpr int kLeader = 8;  // from the frame to the name
constexpr int kGap = 2;     // between the leader's end and the name

}  // namespace

int LabelMarginWidth(const std::vector<std::size_t>& channels, const QFontMetrics& metrics) {
    int widest = 0;
    for (const std::size_t c : channels) widest = std::max(widest, metrics.horizontalAdvance(InputName(c)));
    return widest > 0 ? kFrame + kLeader + kGap + widest : 0;
}

std::vector<DirectLabel> PlaceDirectLabels(const QRect& area, const std::vector<LabelAnchor>& anchors,
                                           const QFontMetrics& metrics) {
    const int height = metrics.height();
    const std::size_t fit = static_cast<std::size_t>(std::max(0, area.height() / std::max(1, height)));
    std::vector<DirectLabel> labels;
    const int left = area.right() + kFrame + kLeader + kGap;
    for (std::size_t i = 0; i < anchors.size() && i < fit; ++i) {
        const LabelAnchor& a = anchors[i];
        const QRect r(left, a.y - height / 2, metrics.horizontalAdvance(InputName(a.channel)), height);
        labels.push_back({a.channel, r, QPoint(area.right() + kFrame, a.y)});
    }
    // A single column, top to bottom, each name kept clear of the one above it, then of the one
    // below it where the first pass pushed them past the pane's bottom.
    std::stable_sort(labels.begin(), labels.end(),
                     [](const DirectLabel& a, const DirectLabel& b) { return a.from.y() < b.from.y(); });
    int nextTop = area.top();
    for (DirectLabel& l : labels) {
        l.rect.moveTop(std::max(l.rect.top(), nextTop));
        nextTop = l.rect.bottom() + 1;
    }
    int nextBottom = area.bottom();
    for (auto it = labels.rbegin(); it != labels.rend(); ++it) {
        it->rect.moveBottom(std::min(it->rect.bottom(), nextBottom));
        nextBottom = it->rect.top() - 1;
    }
    return labels;
}

}  // namespace kx470::render
