// SPDX-License-Identifier: GPL-3.0-or-later
// Plots drawn for a reviewer, in build/screenshots/: a full logger (65,535 records, smooth
// channels with a few jumpy ones and a spike) in the light theme, in the dark theme with dc3
// highlighted, and its first 200 records, few enough for dashed lines.

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <optional>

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

    struct Shot {
        const char* file;
        Theme theme;
        std::optional<std::size_t> highlighted;
        double records;  // shown from the first
    };
    const plot::DecimationCache cache(c);
    QDir().mkpath(QStringLiteral(KX470_SCREENSHOT_DIR));
    for (const Shot& shot : {Shot{"plot-full-logger.png", Theme::Light, std::nullopt, 65535},
                             Shot{"plot-full-logger-dark.png", Theme::Dark, 12, 65535},
                             Shot{"plot-200-records.png", Theme::Light, std::nullopt, 200}}) {
        QImage image(1920, 1080, QImage::Format_RGB32);
        {
            QPainter p(&image);
            p.setFont(QGuiApplication::font());
            PlotView view = FitView(c, plot::XAxis::Record);
            view.x1 = shot.records;
            view.theme = shot.theme;
            view.highlighted = shot.highlighted;
            RenderPlot(p, image.rect(), c, view, &cache);
        }
        const QString path = QStringLiteral(KX470_SCREENSHOT_DIR "/") + QString::fromLatin1(shot.file);
        ASSERT_TRUE(image.save(path)) << path.toStdString();
        EXPECT_EQ(QImage(path).size(), QSize(1920, 1080));
    }
}

}  // namespace
}  // namespace kx470::render
