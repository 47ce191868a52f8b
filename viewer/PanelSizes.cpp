// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/PanelSizes.h"

#include <algorithm>

namespace kx470::viewer {

PanelSizes ArrangePanels(int total, int plotLeast, PanelWant channels, PanelWant values, AlonePanel alone) {
    total = std::max(total, 0);
    const int room = std::max(0, total - plotLeast);
    const auto with = [&](int c, int v) { return PanelSizes{c, total - c - v, v}; };
    if (channels.wanted + values.wanted <= room) return with(channels.wanted, values.wanted);
    // The values give way first (they scroll, their names stay), then the channel list.
    if (channels.wanted + values.least <= room) return with(channels.wanted, room - channels.wanted);
    if (channels.least + values.least <= room) return with(room - values.least, values.least);
    return alone == AlonePanel::Channels ? with(room, 0) : with(0, room);
}

}  // namespace kx470::viewer
