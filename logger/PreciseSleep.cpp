// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/PreciseSleep.h"

#include <cerrno>
#include <ctime>
#include <thread>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace kx470 {

namespace {
// A sleeping thread wakes late, virtual machines most, and over a full download's 1,026 pauses
// that adds up. The last stretch of a pause is therefore waited out awake: at most this long,
// a fraction of a percent of the processor over a download. What the pauses overshoot with it:
// kx470-download-bench (figures in bench/README.md).
constexpr auto kAwakeTail = std::chrono::microseconds(250);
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
