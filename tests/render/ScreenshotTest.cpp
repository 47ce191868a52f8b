// SPDX-License-Identifier: GPL-3.0-or-later
// A full logger drawn for a reviewer: build/screenshots/plot-full-logger.png, 65,535 records,
// smooth channels with a few jumpy ones and a spike.

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "render/PlotPainter.h"
#include "tests/support/ColumnFixtures.h"

namespace kx470::render {
namespace {

TEST(Screenshots, SavesAFullLoggersPlot) {
    LogColumns c = test::RandomWalkColumns(65535, 7);
    const LogColumns jumpy = test::JumpyColumns(65535, 8);
    c.channels[3] = jumpy.channels[3];  // ac1 amps: noise over the whole range
    c.channels[4][40000] = 32767;       // ac1 rpm: one record far above the rest
    c.channels[0][20000] = -20000;      // temperature: one record far below

    const plot::DecimationCache cache(c);
    QImage image(1920, 1080, QImage::Format_RGB32);
    {
        QPainter p(&image);
        p.setFont(QGuiApplication::font());
        RenderPlot(p, image.rect(), c, FitView(c, plot::XAxis::Record), &cache);
    }
    QDir().mkpath(QStringLiteral(KX470_SCREENSHOT_DIR));
    const QString path = QStringLiteral(KX470_SCREENSHOT_DIR "/plot-full-logger.png");
    ASSERT_TRUE(image.save(path)) << path.toStdString();
    EXPECT_EQ(QImage(path).size(), QSize(1920, 1080));
}

}  // namespace
}  // namespace kx470::render
