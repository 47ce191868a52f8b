// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Loggers as they are plugged in and unplugged: from the bus's hotplug events where the
// platform has them, from a listing once a second where it does not. An attachment is one
// plug-in of a logger, known by its bus, address and port path (plugged in again, the logger
// gets a new address). Hotplug events may repeat an arrival or bring a departure of a device
// never seen arriving; the watch keeps the attachments present, so each arrives once and
// leaves once.

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "logger/AttachedLoggers.h"
#include "usb/UsbBackend.h"

namespace kx470 {

struct LoggerChange {
    bool arrived = true;
    AttachedLogger logger;
};

class LoggerWatch {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kListingInterval{1};

    // wake is called, on any thread, whenever a change may be waiting; it must only signal
    // (the hotplug callback that calls it may run inside another thread's transfer).
    LoggerWatch(std::shared_ptr<IUsbBackend> backend, std::function<void()> wake);
    ~LoggerWatch();
    LoggerWatch(const LoggerWatch&) = delete;
    LoggerWatch& operator=(const LoggerWatch&) = delete;

    // Starts watching. The loggers attached now are the first arrivals. USBIO_ERR_NO_BACKEND
    // (or the bus's own status) when the bus can be neither watched nor listed.
    UsbStatus Start();
    // Whether the changes come from hotplug events; false: from listing.
    bool UsesHotplug() const { return m_watch != nullptr; }

    // The changes since the last call, in the order they happened. Without hotplug events the
    // bus is listed first when kListingInterval has passed since the last listing.
    std::vector<LoggerChange> TakeChanges(Clock::time_point now = Clock::now());
    // When the next listing is due; never with hotplug events. Never before the clock's epoch:
    // a wait until time_point::min() overflows where the C++ library waits on another clock
    // (mingw-w64's libstdc++ converts to the system clock) and would never end.
    Clock::time_point NextListing() const {
        return UsesHotplug() ? Clock::time_point::max() : std::max(m_nextListing, Clock::time_point{});
    }

private:
    using Key = std::tuple<int, int, std::string>;  // bus, address, port path
    static Key KeyOf(const AttachedLogger& logger);
    void Arrive(const AttachedLogger& logger, std::vector<LoggerChange>& changes);
    void Leave(const AttachedLogger& logger, std::vector<LoggerChange>& changes);
    void List(std::vector<LoggerChange>& changes);

    std::shared_ptr<IUsbBackend> m_backend;
    std::function<void()> m_wake;
    std::mutex m_mutex;
    std::vector<UsbHotplugEvent> m_reported;  // under m_mutex
    std::map<Key, AttachedLogger> m_present;  // the taking thread's alone
    Clock::time_point m_nextListing{};
    // Last, so that it ends first: no callback runs once the members above are gone.
    std::unique_ptr<IUsbHotplugWatch> m_watch;
};

}  // namespace kx470
