// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Names written on the lines themselves: where a dense view draws every line solid, a line's
// short name ("dc3") at its right end, in its colour, tells it from its neighbours.

#include <QFontMetrics>
#include <QPoint>
#include <QRect>

#include <cstddef>
#include <vector>

namespace kx470::render {

struct LabelAnchor {
    std::size_t channel;
    QPoint end;  // the line's last pixel in view, inside its pane
};

struct DirectLabel {
    std::size_t channel;
    QRect rect;  // where the name is written, inside its pane
};

// One label a line: right of the line's end where the name fits there, else above its end,
// right-aligned to it. Labels that would overlap are moved apart vertically, as little as
// possible, and all of them stay inside area. None when the pane is too low to hold them all
// apart: the legend still names the lines.
std::vector<DirectLabel> PlaceDirectLabels(const QRect& area, const std::vector<LabelAnchor>& anchors,
                                           const QFontMetrics& metrics);

}  // namespace kx470::render
