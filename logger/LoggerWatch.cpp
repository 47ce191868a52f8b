// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/LoggerWatch.h"

#include <utility>

#include "logger/ProtocolConstants.h"

namespace kx470 {

LoggerWatch::LoggerWatch(std::shared_ptr<IUsbBackend> backend, std::function<void()> wake)
    : m_backend(std::move(backend)), m_wake(std::move(wake)) {}

LoggerWatch::~LoggerWatch() { m_watch.reset(); }

UsbStatus LoggerWatch::Start() {
    const UsbStatus status = m_backend->WatchDevices(
        kVendorId,
        [this](const UsbHotplugEvent& event) {
            // Other products of the vendor are no business of the watch.
            if (DescriptorProductId(event.descriptor) != kProductId) return;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_reported.push_back(event);
            }
            if (m_wake) m_wake();
        },
        m_watch);
    if (status == USBIO_ERR_SUCCESS) return status;
    m_watch.reset();
    if (status != USBIO_ERR_NOT_SUPPORTED) return status;
    // No hotplug events: a first listing now tells whether the bus can be listed at all.
    std::vector<AttachedLogger> attached;
    const UsbStatus listed = ListAttachedLoggers(m_backend, attached);
    if (listed != USBIO_ERR_SUCCESS) return listed;
    m_nextListing = Clock::time_point::min();
    return USBIO_ERR_SUCCESS;
}

LoggerWatch::Key LoggerWatch::KeyOf(const AttachedLogger& logger) {
    return {logger.location.bus, logger.location.address, logger.location.portPath};
}

void LoggerWatch::Arrive(const AttachedLogger& logger, std::vector<LoggerChange>& changes) {
    if (m_present.emplace(KeyOf(logger), logger).second) changes.push_back({true, logger});
}

void LoggerWatch::Leave(const AttachedLogger& logger, std::vector<LoggerChange>& changes) {
    // By bus and address alone: they name one attachment while it lasts, and a device that has
    // gone may no longer tell its ports.
    auto it = m_present.begin();
    while (it != m_present.end() &&
           (it->second.location.bus != logger.location.bus || it->second.location.address != logger.location.address))
        ++it;
    if (it == m_present.end()) return;
    changes.push_back({false, it->second});
    // Forgotten once gone: after many plug-ins the bus hands out the same address again.
    m_present.erase(it);
}

void LoggerWatch::List(std::vector<LoggerChange>& changes) {
    std::vector<AttachedLogger> attached;
    // A listing that fails says nothing about what changed; the next one will.
    if (ListAttachedLoggers(m_backend, attached) != USBIO_ERR_SUCCESS) return;
    std::map<Key, AttachedLogger> now;
    for (const AttachedLogger& logger : attached) now.emplace(KeyOf(logger), logger);
    std::vector<AttachedLogger> gone;
    for (const auto& [key, logger] : m_present)
        if (now.count(key) == 0) gone.push_back(logger);
    for (const AttachedLogger& logger : gone) Leave(logger, changes);
    for (const AttachedLogger& logger : attached) Arrive(logger, changes);
}

std::vector<LoggerChange> LoggerWatch::TakeChanges(Clock::time_point now) {
    std::vector<LoggerChange> changes;
    if (!UsesHotplug()) {
        if (now >= m_nextListing) {
            List(changes);
            m_nextListing = now + kListingInterval;
        }
        return changes;
    }
    std::vector<UsbHotplugEvent> reported;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        reported.swap(m_reported);
    }
    for (const UsbHotplugEvent& event : reported) {
        const AttachedLogger logger{event.location, DescriptorBcdDevice(event.descriptor)};
        if (event.arrived)
            Arrive(logger, changes);
        else
            Leave(logger, changes);
    }
    return changes;
}

}  // namespace kx470
