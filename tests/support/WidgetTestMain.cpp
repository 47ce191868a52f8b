// SPDX-License-Identifier: GPL-3.0-or-later
// Runs widget tests (the window, the viewer) in a QApplication without a display.
// binary at build time, outside the test's environment, so the platform is chosen here too.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string_view>

int main(int argc, char** argv) {
    // The offscreen platform's own screen is 800 x 600, smaller than the windows' first sizes,
    // which would then be fitted to it; the tests get the common 1920 x 1080 desktop instead, or
    // the screen KX470_TEST_SCREEN names ("1366x768").
    QTemporaryDir screens;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || std::string_view(platform) == "offscreen") {
        int width = 1920;
        int height = 1080;
        if (const char* screen = std::getenv("KX470_TEST_SCREEN")) {
            if (std::sscanf(screen, "%dx%d", &width, &height) != 2) {
                std::fprintf(stderr, "KX470_TEST_SCREEN wants WxH: %s\n", screen);
                return 2;
            }
        }
        QFile config(screens.filePath(QStringLiteral("screen.json")));
        const QByteArray json = QStringLiteral(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": %1, )"
                                               R"("height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                                    .arg(width)
                                    .arg(height)
                                    .toUtf8();
        if (!config.open(QIODevice::WriteOnly) || config.write(json) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(config.fileName()));
            return 2;
        }
        config.close();
        setenv("QT_QPA_PLATFORM", qPrintable(QStringLiteral("offscreen:configfile=") + config.fileName()), 1);
    }
    QApplication app(argc, argv);
    // The layouts scale with the window font; a fixed font makes the pixel positions the tests
    // expect the same on every machine. DejaVu Sans 9 pt is Debian's default desktop font.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    // The viewer window keeps settings; here they go to a folder of their own.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    // And what the viewer keeps for files outside their folders (their settings, where a folder
    // cannot be written) goes there too, never into the user's data folder.
    setenv("XDG_DATA_HOME", qPrintable(settings.path()), 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
