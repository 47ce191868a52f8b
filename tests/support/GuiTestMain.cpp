// SPDX-License-Identifier: GPL-3.0-or-later
// Runs drawing tests in a QGuiApplication without a display. gtest_discover_tests starts the
// binary at build time, outside the test's environment, so the platform is chosen here too.
#include <gtest/gtest.h>

#include <QFont>
#include <QGuiApplication>

#include <cstdlib>

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    // Text sizes decide the layout; a fixed font gives the same plot areas on every machine.
    QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
