// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One channel drawn into a bare image (no axes) the way the plot draws it, and the comparison
// of two such drawings pixel by pixel.

#include <QImage>
#include <QPainter>

#include <vector>

#include "plot/Decimate.h"
#include "render/LineDrawing.h"

namespace kx470::test {

inline constexpr int kLineImageHeight = 240;

// The y mapping of the line images: the whole int16 range over the image's height.
inline render::YMapping FullRangeY() { return {-32768.0, 32767.0, 0, kLineImageHeight}; }

// The line through every record, as a plain polyline.
inline QImage DrawEveryRecord(const plot::RecordX& x, const plot::XMapping& mapping,
                              const std::vector<std::int16_t>& values) {
    QImage image(mapping.width(), kLineImageHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    render::DrawPolyline(p, {image.rect(), &x, mapping, 0, FullRangeY(), 1.0}, plot::EveryPoint(values), Qt::black);
    return image;
}

// The decimated line as the plot draws it.
inline QImage DrawDecimated(const plot::RecordX& x, const plot::XMapping& mapping, const plot::Line& points,
                            render::LineStyle style) {
    QImage image(mapping.width(), kLineImageHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    const render::LineGeometry g{image.rect(), &x, mapping, 0, FullRangeY(), 1.0};
    if (style == render::LineStyle::Quick)
        render::DrawQuickLine(p, g, points, Qt::black);
    else
        render::DrawDecimatedLine(p, g, points, Qt::black);
    return image;
}

inline bool Inked(const QImage& image, int x, int y) {
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() && image.pixel(x, y) != QColor(Qt::white).rgb();
}

struct PixelComparison {
    int differing = 0;     // pixels inked in one image only
    int stray = 0;         // of those, the ones with no inked pixel of the other image next to them
    int referenceInk = 0;  // inked pixels of the reference
};

inline PixelComparison ComparePixels(const QImage& reference, const QImage& candidate) {
    PixelComparison r;
    auto near = [](const QImage& image, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (Inked(image, x + dx, y + dy)) return true;
            }
        }
        return false;
    };
    for (int y = 0; y < reference.height(); ++y) {
        for (int x = 0; x < reference.width(); ++x) {
            const bool a = Inked(reference, x, y);
            const bool b = Inked(candidate, x, y);
            r.referenceInk += a;
            if (a == b) continue;
            ++r.differing;
            if (!near(a ? candidate : reference, x, y)) ++r.stray;
        }
    }
    return r;
}

}  // namespace kx470::test
