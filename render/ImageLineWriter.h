// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The faithful decimated line written straight into the painter's 32-bit image: each pixel
// column spanning plot::kWholeColumnRecords records or more becomes one vertical run of pixels,
// the rest stays QPainter polylines.
//
// What makes writing pixels directly give the painter's own result, and so what everything here
// relies on:
// - the painter draws into a QImage of 32 bits a pixel (RGB32, ARGB32 or its premultiplied
//   form) with a device pixel ratio of 1, with no transform and no clip of its own, in plain
//   source-over at full opacity, and the line's colour is opaque: a pixel the line covers then
//   holds exactly the colour's rgba(), however often it is covered (DirectTarget checks this);
// - the line is written in one colour, so the order of the direct writes and the painter's
//   polylines does not matter;
// - the points come in record order, so pixel columns come from left to right and each dense
//   column's run is known once its last point is passed;
// - nothing is written outside the line's pane (LineGeometry::area) or the image.

#include <QColor>
#include <QImage>
#include <QPainter>

#include "plot/Decimate.h"
#include "render/LineDrawing.h"

namespace kx470::render {

// The image a painter draws into when its pixels can be written directly with the same result
// (see above), else null.
QImage* DirectTarget(QPainter& painter, const QColor& color);

// The line through the points, the painter already set up for it (aliased, 1-pixel pen of the
// line's colour, clipped to g.area) and drawing into image = DirectTarget(...). The line through
// every record of a dense column inks a contiguous run of rows: from its lowest to its highest
// point, plus its share of the step into it, which goes from where the rasterizer's last inking
// step ended and may lie partly in the column before. Those runs are written into the image;
// columns with fewer records, and the steps to and from them, are drawn by the painter as a
// polyline, exactly as the line through every record. At least two points.
void WriteDecimatedLine(QPainter& painter, QImage& image, const LineGeometry& g, const plot::Line& points,
                        LineScratch& scratch);

}  // namespace kx470::render
