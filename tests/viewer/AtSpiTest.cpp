// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer as a screen reader meets it on the accessibility bus: run through with-atspi.sh
// (an X server, a D-Bus session and the bus of their own), never in the offscreen suite.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

#include "tests/viewer/FortyRecords.h"
#include "viewer/PlotWidget.h"
#include "viewer/ViewerWindow.h"

namespace kx470::viewer {
namespace {

// Waits, with the event loop running (the bus asks the application back), for done().
template <typename Done>
bool WaitFor(Done done, int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired()) QTest::qWait(20);
    return done();
}

TEST(AtSpi, ACursorKeyChangesThePlotsDescriptionOnTheBus) {
    // ctest runs it through the script; the binary run by hand skips it.
    if (qEnvironmentVariable("KX470_ATSPI_INSIDE") != QLatin1String("1")) GTEST_SKIP() << "run through with-atspi.sh";
    ASSERT_TRUE(WaitFor([] { return QAccessible::isActive(); }, 5000))
        << "no accessibility bus: run this through tests/viewer/with-atspi.sh";
    ViewerWindow window;
    window.SetShown(render::ChannelSet().set(test::kDc1Volts));
    window.ShowColumns(test::FortyRecords(), QStringLiteral("forty"));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.Plot()->setFocus();

    QProcess reader;
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(KX470_ATSPI_READER), QString::number(QCoreApplication::applicationPid()), QStringLiteral("2")});
    QByteArray heard;
    ASSERT_TRUE(WaitFor(
        [&] {
            heard += reader.readAllStandardOutput();
            return heard.contains("ready\n") || reader.state() == QProcess::NotRunning;
        },
        15000));
    ASSERT_TRUE(heard.contains("ready\n")) << heard.toStdString();
    QTest::keyClick(window.Plot(), Qt::Key_Home);
    QTest::keyClick(window.Plot(), Qt::Key_Right);
    ASSERT_TRUE(WaitFor(
        [&] {
            heard += reader.readAllStandardOutput();
            return reader.state() == QProcess::NotRunning;
        },
        30000));
    heard += reader.readAllStandardOutput();
    const std::string lines = heard.toStdString();
    EXPECT_THAT(lines, ::testing::HasSubstr("description: Cursor A at record 2, run time 10: dc1 volts 12.01 V.\n"));
    EXPECT_THAT(lines, ::testing::HasSubstr("tree: Cursor A at record 2, run time 10: dc1 volts 12.01 V.\n"));
}

}  // namespace
}  // namespace kx470::viewer
