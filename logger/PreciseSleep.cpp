// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/PreciseSleep.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <thread>

#if defined(__linux__)
#include <sys/prctl.h>
#elif defined(_WIN32)
// mmsystem.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on
// Older mingw-w64 headers lack it (Windows 10 1803 and later).
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif
#endif

namespace kx470 {

namespace {
// A sleeping thread wakes late, virtual machines most, and over a full download's 1,026 pauses
// that adds up. The last stretch of a pause is therefore waited out awake: at most this long,
// a fraction of a percent of the processor over a download. What the pauses overshoot with it:
// kx470-download-bench (figures in bench/README.md).
constexpr auto kAwakeTail = std::chrono::microseconds(250);

#if defined(_WIN32)
// Windows' default tick is 15.6 ms, half a pause: a high-resolution waitable timer, one per
// thread, wakes on time. Where there is none (before Windows 10 1803), a 1 ms tick for the
// whole process instead.
class ThreadTimer {
public:
    ThreadTimer()
        : m_timer(::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                           TIMER_MODIFY_STATE | SYNCHRONIZE)) {
        if (m_timer == nullptr) {
            static const bool fineTick = ::timeBeginPeriod(1) == TIMERR_NOERROR;
            (void)fineTick;
        }
    }
    ~ThreadTimer() {
        if (m_timer != nullptr) ::CloseHandle(m_timer);
    }
    ThreadTimer(const ThreadTimer&) = delete;
    ThreadTimer& operator=(const ThreadTimer&) = delete;

    // Waits for duration (100 ns units); false when there is no timer.
    bool Wait(std::chrono::nanoseconds duration) {
        if (m_timer == nullptr) return false;
        LARGE_INTEGER due{};
        due.QuadPart = -std::max<LONGLONG>(duration.count() / 100, 1);  // negative: relative
        if (!::SetWaitableTimer(m_timer, &due, 0, nullptr, nullptr, FALSE)) return false;
        return ::WaitForSingleObject(m_timer, INFINITE) == WAIT_OBJECT_0;
    }

private:
    HANDLE m_timer;
};
#endif

}  // namespace

bool SleepUntil(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& stop) {
    const auto wakeAt = deadline - kAwakeTail;
    if (!SleepUntilAsleep(wakeAt, stop)) return false;
    while (std::chrono::steady_clock::now() < deadline) {
        if (stop && stop()) return false;
    }
    return true;
}

bool SleepUntilAsleep(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& stop) {
#if defined(__linux__)
    // steady_clock is CLOCK_MONOTONIC on Linux.
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch());
    timespec wake{};
    wake.tv_sec = static_cast<time_t>(sinceEpoch.count() / 1'000'000'000);
    wake.tv_nsec = static_cast<long>(sinceEpoch.count() % 1'000'000'000);
    for (;;) {
        const int error = ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr);
        if (error == 0) return true;
        if (error != EINTR) break;  // fall back to the portable sleep below
        if (stop && stop()) return false;
    }
#elif defined(_WIN32)
    thread_local ThreadTimer timer;
    for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
        if (stop && stop()) return false;
        if (!timer.Wait(deadline - now)) break;  // fall back to the portable sleep below
    }
#endif
    while (std::chrono::steady_clock::now() < deadline) {
        if (stop && stop()) return false;
        std::this_thread::sleep_until(deadline);
    }
    return true;
}

void ReduceTimerSlack() {
#if defined(__linux__)
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

}  // namespace kx470
