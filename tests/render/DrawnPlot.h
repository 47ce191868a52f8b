// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the render tests draw on: columns holding one value, and a plot drawn into an image
// together with the frame it was drawn from.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSize>

#include <cstddef>
#include <cstdint>

#include "logfile/LogColumns.h"
#include "render/PlotLayout.h"
#include "render/PlotPainter.h"
#include "tests/support/ColumnFixtures.h"

namespace kx470::test {

// count records, every channel holding value, the run time counting up.
inline LogColumns Constant(std::size_t count, std::int16_t value) {
    LogColumns c;
    c.runtime = CountingRunTime(count);
    for (auto& ch : c.channels) ch.assign(count, value);
    return c;
}

struct Drawn {
    QImage image;
    render::PlotFrame frame;
};

// The view of c drawn into an image of the given size, in the application's font.
inline Drawn DrawPlot(const LogColumns& c, const render::PlotView& view, QSize size) {
    Drawn d{QImage(size, QImage::Format_RGB32), {}};
    QPainter p(&d.image);
    p.setFont(QGuiApplication::font());
    d.frame = render::PreparePlot(d.image.rect(), p.font(), c, view, nullptr);
    render::PaintPlot(p, d.frame);
    return d;
}

}  // namespace kx470::test
