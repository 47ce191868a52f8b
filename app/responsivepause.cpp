// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/responsivepause.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "logger/PreciseSleep.h"

namespace kx470 {

namespace {
// Qt's timers count whole milliseconds and the event loop wakes late by up to one; the last
// stretch of a pause is slept to the exact deadline instead, so that a thousand pauses do not
// add up to a second.
constexpr auto kPreciseTail = std::chrono::milliseconds(2);
}  // namespace

void ResponsivePause(std::chrono::milliseconds length) {
    const auto deadline = std::chrono::steady_clock::now() + length;
    constexpr QEventLoop::ProcessEventsFlags kNoUserInput = QEventLoop::ExcludeUserInputEvents;
    QCoreApplication::processEvents(kNoUserInput);
    if (length <= std::chrono::milliseconds::zero()) return;

    const auto loopTime = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now() - kPreciseTail);
    if (loopTime > std::chrono::milliseconds::zero()) {
        // A local loop woken by a timer waits without spinning the processor.
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(loopTime);
        loop.exec(kNoUserInput);
    }
    SleepUntil(deadline);
}

}  // namespace kx470
