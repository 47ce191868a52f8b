// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/DirectLabels.h"

#include <algorithm>

#include "render/ChannelStyle.h"

namespace kx470::render {

namespace {

constexpr int kGap = 3;  // pixels between a line's end and its label

}  // namespace

std::vector<DirectLabel> PlaceDirectLabels(const QRect& area, const std::vector<LabelAnchor>& anchors,
                                           const QFontMetrics& metrics) {
    const int height = metrics.height();
    const auto count = static_cast<int>(anchors.size());
    if (count == 0 || count * height > area.height()) return {};
    std::vector<DirectLabel> labels;
    labels.reserve(anchors.size());
    for (const LabelAnchor& a : anchors) {
        const int width = std::min(metrics.horizontalAdvance(InputName(a.channel)), area.width());
        QRect r(0, 0, width, height);
        if (a.end.x() + kGap + width <= area.right()) {
            r.moveLeft(a.end.x() + kGap);
            r.moveTop(a.end.y() - height / 2);
        } else {
            // Above the end, so the label covers none of the line's last pixels.
            r.moveRight(std::max(area.left() + width - 1, a.end.x() - kGap));
            r.moveTop(a.end.y() - kGap - height);
        }
        labels.push_back({a.channel, r});
    }
    // A single column, top to bottom: labels may then not overlap whatever their x.
    std::stable_sort(labels.begin(), labels.end(),
                     [](const DirectLabel& a, const DirectLabel& b) { return a.rect.top() < b.rect.top(); });
    int nextTop = area.top();
    for (DirectLabel& l : labels) {
        l.rect.moveTop(std::max(l.rect.top(), nextTop));
        nextTop = l.rect.bottom() + 1;
    }
    // Pushed below the pane: back up, each keeping clear of the one below it.
    int nextBottom = area.bottom();
    for (auto it = labels.rbegin(); it != labels.rend(); ++it) {
        it->rect.moveBottom(std::min(it->rect.bottom(), nextBottom));
        nextBottom = it->rect.top() - 1;
    }
    return labels;
}

}  // namespace kx470::render
