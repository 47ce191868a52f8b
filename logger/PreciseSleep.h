// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pause after each logger command: at least as long as asked, and as little longer as the
// system allows, since a full download is 1,026 of them.

#include <chrono>
#include <functional>

namespace kx470 {

// Sleeps to an absolute deadline on the monotonic clock, so that a wake-up by a signal does
// not add its own delay. Returns false when a signal cut the sleep short and stop() said to
// stop; true once the deadline has passed.
bool SleepUntil(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& stop = {});

// The same, asleep all the way: may wake a little late (what SleepUntil's awake tail takes up).
bool SleepUntilAsleep(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& stop = {});

// Asks the kernel to wake this thread as close to its deadlines as it can (Linux timer slack,
// 50 us by default, then 1 ns). Does nothing elsewhere.
void ReduceTimerSlack();

}  // namespace kx470
