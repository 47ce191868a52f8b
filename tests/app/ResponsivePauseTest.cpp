// SPDX-License-Identifier: GPL-3.0-or-later
// The pause after a logger command keeps the event loop running without user input.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <chrono>

#include "app/responsivepause.h"

namespace kx470 {
namespace {

using namespace std::chrono_literals;

TEST(ResponsivePauseTest, HandlesPendingEventsEvenWithoutWaiting) {
    bool handled = false;
    QTimer::singleShot(0, [&] { handled = true; });
    ResponsivePause(0ms);
    EXPECT_TRUE(handled);
}

TEST(ResponsivePauseTest, HandlesEventsThatArriveDuringThePause) {
    // A timer that falls due within the pause fires before the pause ends; one due long
    // after it does not.
    bool early = false;
    bool late = false;
    QTimer::singleShot(5, [&] { early = true; });
    QTimer lateTimer;
    lateTimer.setSingleShot(true);
    QObject::connect(&lateTimer, &QTimer::timeout, [&] { late = true; });
    lateTimer.start(60000);
    ResponsivePause(50ms);
    EXPECT_TRUE(early);
    EXPECT_FALSE(late);
}

}  // namespace
}  // namespace kx470
