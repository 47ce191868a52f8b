// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A profile's limits as a plot shows them: each limit of a shown channel a thin dashed line
// across its pane in the channel's colour, labelled with its value ("dc1 max 14.40"), and the
// records outside it shaded lightly. A limit beyond the values the pane shows has no line: its
// label stands at the pane's top or bottom edge with an arrow towards it.

#include <QColor>
#include <QPen>
#include <QRect>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "logfile/LogColumns.h"
#include "measure/Limits.h"
#include "render/Theme.h"

class QFontMetrics;

namespace kx470::render {

struct PlotLayout;

struct LimitMark {
    std::size_t pane = 0;  // among the layout's panes
    std::size_t channel = 0;
    bool inPane = true;  // the limit's row lies inside the pane's area: a line is drawn at y
    int y = 0;
    QRect label;  // where its text stands, inside the pane's area
    QString text;
};

// The records outside a limit, in the pixel columns they own (each record's column, and the
// columns up to half way to its neighbours), clipped to the pane.
struct LimitShade {
    std::size_t pane = 0;
    QRect rect;
};

struct LimitMarks {
    std::vector<LimitMark> marks;
    std::vector<LimitShade> shades;
    // The dashes' length in pixels, a third of a line of text: 4 or 5 on a screen, as long on
    // paper as there.
    double dash = 4.0;
    void clear() {
        marks.clear();
        shades.clear();
    }
};

// The marks of the limits of channels the layout's panes show, for records [first, end) in
// view (their neighbours beyond the view's edges included), into out. Records are compared
// with the limits exactly (measure::CheckLimits).
void PlaceLimitMarks(const PlotLayout& layout, const LogColumns& columns, const measure::Limits& limits,
                     std::size_t first, std::size_t end, const QFontMetrics& metrics, LimitMarks& out);

// The light shade of records outside a limit, one for all channels: the lightest shade of
// each theme that every line colour of the theme keeps 3:1 or more against.
QColor LimitShadeColor(Theme theme);

// The limit's line: 1 pixel, as long on as off, so that it is not taken for a dashed
// channel's line (6 on, 3 off).
QPen LimitPen(const QColor& color, double dash);

}  // namespace kx470::render
