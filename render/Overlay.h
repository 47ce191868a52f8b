// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Other files laid over the reference's plot: each drawn with the reference's channels, panes
// and value axes, shifted onto its x axis by the file's offset (plot/Align.h), each with a
// look of its own, and named in the legend's file key by a short label.

#include <QColor>
#include <QRect>
#include <QString>

#include <array>
#include <cstddef>
#include <vector>

#include "logfile/LogColumns.h"
#include "measure/Channels.h"
#include "plot/Align.h"
#include "plot/DecimationCache.h"
#include "plot/PixelColumns.h"
#include "render/ChannelLine.h"

namespace kx470::render {

// Files drawn over each other at most: the reference and three more, each told apart by its
// lightness (FileShare).
inline constexpr std::size_t kMaxOverlaidFiles = 4;

// A file laid over the reference: its columns (and their pyramids, or null), its offset onto
// the reference's axes (plot::AlignFiles), and its label. The columns must outlive the frame.
struct OverlayFile {
    const LogColumns* columns = nullptr;
    const plot::DecimationCache* cache = nullptr;
    plot::FileOffset offset;
    QString label;
};

// What is drawn of one overlaid file: its lines, and what they were traced with (kept for the
// next frame's memory).
struct OverlayTrace {
    std::array<ChannelLine, measure::kAllChannelCount> lines;  // of the shown channels; the others empty
    bool dashes = false;
    plot::LinePlan plan;
    std::vector<plot::StrokeSpan> spans;
    std::array<std::vector<StrokeRows>, measure::kAllChannelCount> rows;
    plot::PowerColumns power;
    // Its records in view, [first, end); not drawn on a run-time axis its run time cannot use.
    std::size_t first = 0;
    std::size_t end = 0;
    bool drawn = false;
};

// How much of its channel's colour file `file` keeps (0 the reference): 1, 0.6, 0.4, 0.25, the
// rest blended towards the background. Lightness survives every kind of colour blindness,
// where a second set of hues would not, and a dash pattern would vanish where records lie
// closer than its gaps. The overlaid files are drawn first, the reference last, on top.
double FileShare(std::size_t file);

// A file's short label for the legend's file key: its name without the folder and ".csv",
// shortened in the middle to at most 28 characters.
QString ShortFileLabel(const QString& path);

}  // namespace kx470::render
