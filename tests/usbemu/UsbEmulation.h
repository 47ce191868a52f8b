// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Emulated USB devices at the kernel's usbdevfs interface, for running the unmodified libusb
// (and our libusb backend above it) without hardware. Each device sits on a umockdev testbed:
// sysfs entries with its raw descriptors, a device node, and an ioctl handler that answers the
// usbdevfs requests libusb makes (capabilities, configuration, interface claims, alternate
// setting, clear-halt, URB submit/reap/discard). A logger's behaviour comes from the device
// model in sim/ (VirtualLogger), so it is defined once for the simulated bus and for this.
//
// The process must run with libumockdev-preload.so.0 in LD_PRELOAD, and an EmulatedBus must
// exist before anything starts libusb: while it exists, /sys and /dev are the testbed's.
//
// Threading: the ioctl handlers run on umockdev's own worker thread. Every device keeps its
// state under a mutex, so a test may inspect it or arm faults between (not during) calls.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/FaultTrigger.h"
#include "sim/VirtualLogger.h"

namespace kx470::usbemu {

// One usbdevfs request as the device saw it. `value` is the request's argument where it has a
// simple one (configuration value, interface, endpoint, alternate setting, URB length), and
// `result` the errno it was answered with (0 for success).
struct IoctlEvent {
    std::string name;
    unsigned value = 0;
    unsigned extra = 0;  // SETINTERFACE: the alternate setting; URBs: the endpoint
    int result = 0;
};

class EmulatedBus;

class EmulatedDevice {
public:
    ~EmulatedDevice();
    EmulatedDevice(const EmulatedDevice&) = delete;
    EmulatedDevice& operator=(const EmulatedDevice&) = delete;

    bool IsLogger() const { return m_logger != nullptr; }
    std::uint16_t VendorId() const { return m_vendorId; }
    std::uint16_t ProductId() const { return m_productId; }
    int DeviceNumber() const;      // the address on bus 1; a new one after every re-plug
    std::string PortPath() const;  // "1-4.2"; the same after every re-plug
    bool IsPlugged() const;

    // Runs f on the logger model under the device's lock (the handler thread may be using it).
    template <typename F>
    auto WithLogger(F&& f) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return f(*m_logger);
    }

    // Bus faults, counted per URB submitted to that endpoint from the moment they are armed.
    // A bus error completes the URB with -EPROTO without the device seeing it (OUT) or giving
    // anything up (IN). An unplug accepts the URB and then pulls the device: every pending URB
    // completes with -ESHUTDOWN and every later request fails with ENODEV.
    void InjectBusError(std::uint8_t endpoint, FaultTrigger when);
    void InjectUnplug(std::uint8_t endpoint, FaultTrigger when);

    // Every usbdevfs request since the device was added (across re-plugs), in order. Reaps
    // that found nothing to hand back are only counted (NothingToReapCount).
    std::vector<IoctlEvent> Ioctls() const;
    // The `value` of every request with this name, in order.
    std::vector<unsigned> ValuesOf(const std::string& name) const;
    int CountOf(const std::string& name) const;
    int NothingToReapCount() const;
    void ClearIoctls();

    // The emulation's own state of the device (address, URBs, faults); opaque to tests.
    struct Impl;

private:
    friend class EmulatedBus;
    EmulatedDevice(EmulatedBus& bus, std::uint16_t vendorId, std::uint16_t productId, std::uint16_t bcdDevice,
                   std::unique_ptr<VirtualLogger> logger, bool configuredAtPlug);

    EmulatedBus& m_bus;
    std::uint16_t m_vendorId;
    std::uint16_t m_productId;
    std::uint16_t m_bcdDevice;
    std::unique_ptr<VirtualLogger> m_logger;  // null for a device that is not a logger
    bool m_configuredAtPlug;
    mutable std::mutex m_mutex;
    std::unique_ptr<Impl> m_impl;
};

class EmulatedBus {
public:
    // Creates the testbed. Fails the process loudly when the preload library is missing,
    // because without it libusb would silently look at the real /sys.
    EmulatedBus();
    ~EmulatedBus();
    EmulatedBus(const EmulatedBus&) = delete;
    EmulatedBus& operator=(const EmulatedBus&) = delete;

    // Plugs in a logger with these records and bcdDevice. configuredAtPlug: the kernel has
    // already chosen configuration 1, as it does for a device with a single configuration;
    // otherwise the device arrives unconfigured and the host has to set it.
    // portPath: the port on bus 1 it is plugged into, "1-4" or, behind a hub plugged in
    // earlier, "1-4.2" (the sysfs entry sits below the hub's, as the kernel puts it); by
    // default the next free port of the root hub.
    EmulatedDevice& AddLogger(std::vector<LogRecord> records, std::uint16_t bcdDevice, bool configuredAtPlug = true,
                              const std::string& portPath = {});
    // Plugs in some other device with interface 0 (settings 0 and 1) but no endpoints; a hub,
    // as far as the port paths of devices plugged in behind it go.
    EmulatedDevice& AddOtherDevice(std::uint16_t vendorId, std::uint16_t productId, const std::string& portPath = {});

    // Pulls a device (if it is still plugged) and finishes the removal of one that went away
    // during a transfer: sysfs entry, device node and a "remove" uevent.
    void Unplug(EmulatedDevice& device);
    // Unplugs if needed, power-cycles the logger model and plugs the device in again at a new
    // address, as a real re-plug does.
    void Replug(EmulatedDevice& device);

    // A readable account of everything the devices saw: usbdevfs requests with their
    // arguments and results, URBs with their endpoints, lengths and statuses, and the bytes of
    // the packets, so that a failing test shows where the exchange went wrong.
    std::string Log() const;

    // Milliseconds since the bus was created; the log's time base.
    double ElapsedMs() const;

private:
    friend class EmulatedDevice;
    friend struct EmulatedDevice::Impl;
    void Plug(EmulatedDevice& device);
    void FinishRemovals();
    void AppendLog(const std::string& line);

    struct Testbed;
    std::unique_ptr<Testbed> m_testbed;
    std::vector<std::unique_ptr<EmulatedDevice>> m_devices;
    int m_nextDeviceNumber = 2;  // 1 is the root hub
    int m_nextPort = 1;
    mutable std::mutex m_logMutex;
    std::vector<std::string> m_log;
};

// True when libumockdev-preload is in LD_PRELOAD, i.e. the testbed can take effect.
bool PreloadActive();

}  // namespace kx470::usbemu
