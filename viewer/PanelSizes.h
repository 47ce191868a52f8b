// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the window's width is shared between the channel list, the plot and the values: the plot
// keeps at least half of it; the panels beside it get what they want where that leaves the plot
// its half, else give way down to their least, and where even that is too much, one panel is
// shown at a time.

namespace kx470::viewer {

struct PanelWant {
    int wanted;  // all of the panel shown: every name, every column
    int least;   // still useful: the names without cutting, a column of values
};

struct PanelSizes {
    int channels;
    int plot;
    int values;
    bool operator==(const PanelSizes&) const = default;
};

enum class AlonePanel { Channels, Values };

// total: the width to share (the panels' and the plot's, less the dividers); plotLeast: what the
// plot keeps at least (half the window's width). alone: the panel shown when only one fits.
PanelSizes ArrangePanels(int total, int plotLeast, PanelWant channels, PanelWant values, AlonePanel alone);

}  // namespace kx470::viewer
