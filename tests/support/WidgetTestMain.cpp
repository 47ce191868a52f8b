// SPDX-License-Identifier: GPL-3.0-or-later
// Runs widget tests (the window, the viewer) in a QApplication without a display.
// binary at build time, outside the test's environment, so the platform is chosen here too.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdlib>

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // The layouts scale with the window font; a fixed font makes the pixel positions the tests
    // expect the same on every machine. DejaVu Sans 9 pt is Debian's default desktop font.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    // The viewer window keeps settings; here they go to a folder of their own.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
