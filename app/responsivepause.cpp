#include "responsivepause.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace kx470 {

void ResponsivePause(std::chrono::milliseconds length) {
    constexpr QEventLoop::ProcessEventsFlags kNoUserInput = QEventLoop::ExcludeUserInputEvents;
    QCoreApplication::processEvents(kNoUserInput);
    if (length <= std::chrono::milliseconds::zero()) return;

    // A local loop woken by a timer waits without spinning the processor.
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(length);
    loop.exec(kNoUserInput);
}

}  // namespace kx470
