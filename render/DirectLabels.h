// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lines' names beside the panes: where a pane holds several lines, each line's short name
// ("dc3") stands in a margin right of the pane at the line's last value in view, in its colour,
// with a short leader from the pane's edge to it. There no line's ink covers it, however dense
// the lines are.

#include <QFontMetrics>
#include <QPoint>
#include <QRect>

#include <cstddef>
#include <vector>

namespace kx470::render {

struct LabelAnchor {
    std::size_t channel;
    int y;  // the row of the line's last value in view, inside its pane
};

struct DirectLabel {
    std::size_t channel;
    QRect rect;   // where the name is written, right of its pane
    QPoint from;  // where its leader starts: just right of the pane's frame, at the anchor's row
};

// The width of the margin for the names of these channels: a gap, the leader and the widest
// name.
int LabelMarginWidth(const std::vector<std::size_t>& channels, const QFontMetrics& metrics);

// The names of one pane's lines, right of area (the pane's plot area), anchors in order of
// priority. Each name is centred on its anchor's row where it can be; names that would touch are
// moved apart vertically, as little as they must, all within the pane's rows; when the pane
// cannot hold them all apart, the last anchors' names are left out (the legend names every line
// anyway).
std::vector<DirectLabel> PlaceDirectLabels(const QRect& area, const std::vector<LabelAnchor>& anchors,
                                           const QFontMetrics& metrics);

}  // namespace kx470::render
