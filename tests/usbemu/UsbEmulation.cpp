// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/usbemu/UsbEmulation.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <sstream>

#include <errno.h>
#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <umockdev.h>
#include <unistd.h>

#include "sim/Descriptors.h"

namespace kx470::usbemu {

namespace {

// What the kernel of a current machine reports; libusb picks its URB strategy from this.
constexpr std::uint32_t kCapabilities = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION |
                                        USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;

// The pipe behind a device node holds one page; a full page means "nothing to reap".
constexpr int kFifoSize = 4096;

// Formats at most `max` bytes as space-separated pairs for the log; twenty bytes with the default
// limit give sixteen pairs and then " ...". The four-byte buffer fits exactly one space, two
// digits and the terminator.
std::string Hex(const std::uint8_t* data, std::size_t len, std::size_t max = 16) {
    std::string out;
    char buf[4];
    for (std::size_t i = 0; i < len && i < max; ++i) {
        std::snprintf(buf, sizeof buf, i == 0 ? "%02x" : " %02x", data[i]);
        out += buf;
    }
    if (len > max) out += " ...";
    return out;
}

// The whole array without separators or limit, the form an "H:" line of a umockdev device
// description takes for a binary attribute: bytes 12 01 become "1201".
std::string HexString(const std::uint8_t* data, std::size_t len) {
    std::string out;
    char buf[3];
    for (std::size_t i = 0; i < len; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", data[i]);
        out += buf;
    }
    return out;
}

// Texts for the negative errno values that this emulation puts into a URB's status. They appear in
// the log only; the host sees the number itself.
const char* StatusName(int status) {
    switch (status) {
        case 0: return "ok";
        case -EPIPE: return "-EPIPE (stall)";
        case -EPROTO: return "-EPROTO (bus error)";
        case -ENOENT: return "-ENOENT (discarded)";
        case -ESHUTDOWN: return "-ESHUTDOWN (unplugged)";
        default: return "error";
    }
}

// One URB the host submitted and has not reaped yet. `data` is umockdev's local copy of the
// host's struct (its buffer pointer already points at a local copy of the buffer); umockdev
// writes both back to the host when the URB is handed out by a reap.
struct Urb {
    // Identifies the open handle that submitted the URB. It is only compared with the client of a
    // later reap or discard, never dereferenced, so that one handle cannot reap or discard
    // another's URBs.
    UMockdevIoctlClient* client;
    UMockdevIoctlData* data;
    // A finished URB stays in the queue with this flag set until its client reaps it.
    bool done = false;

    usbdevfs_urb* Get() const { return reinterpret_cast<usbdevfs_urb*>(data->data); }
    std::uint8_t* Buffer() const { return static_cast<std::uint8_t*>(Get()->buffer); }
    // Bit 7 of the endpoint address is the direction: 0x81 is IN, 0x01 is OUT. Endpoint 0x00
    // therefore counts as OUT even when its setup packet asks for data.
    bool IsIn() const { return (Get()->endpoint & 0x80) != 0; }
};

}  // namespace

struct EmulatedBus::Testbed {
    UMockdevTestbed* testbed = nullptr;
    std::string rootDir;
    // Zero point of the time stamps in the log. The steady clock keeps them from jumping when the
    // system time is changed.
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

// State that outlives a single plug. A re-plug overwrites the address, paths and pipe but keeps
// the signal handler, the armed faults, the recorded ioctls and URBs not yet reaped. The device's
// mutex guards it, because umockdev's handler thread and the test's thread both use it.
struct EmulatedDevice::Impl {
    // Where the device sits; a re-plug gives it a new address on the same port.
    std::string portPath;  // "1-4.2"
    int deviceNumber = 0;
    std::string sysPath;  // /sys/devices/...
    std::string devNode;  // /dev/bus/usb/001/NNN
    UMockdevTestbed* testbed = nullptr;
    UMockdevIoctlBase* handler = nullptr;
    gulong signalId = 0;
    int fifo = -1;  // our end of the pipe that stands in for the device node
    // Together with `gone` this gives three states: neither set means out, only `plugged` means in
    // use, both set means pulled but still listed in sysfs until FinishRemovals runs.
    bool plugged = false;
    bool gone = false;  // pulled during a transfer; the removal from sysfs is still to come

    // Standard state of a device that is not a logger (the logger model keeps its own).
    std::uint8_t configuration = 0;
    std::uint8_t alternateSetting = 0;

    // In order of submission, which is also the order in which waiting IN URBs are served. Each
    // entry owns one reference to its data, released on reap or in the destructor.
    std::deque<Urb> urbs;
    // Both fault maps are keyed by the full endpoint address with its direction bit, so a fault on
    // 0x81 leaves 0x01 alone.
    std::map<std::uint8_t, ArmedFault> busErrors;
    std::map<std::uint8_t, ArmedFault> unplugs;
    std::vector<IoctlEvent> ioctls;
    // Reaps that found no finished URB. They are counted here and not put into `ioctls`, so
    // polling does not clutter the recorded sequence.
    int nothingToReap = 0;

    // A static function because GObject calls it through a plain C pointer; `self` carries the
    // EmulatedDevice, not this Impl.
    static gboolean OnIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);
};

// Looks for the name anywhere in the list, so neither its position nor a version suffix matters.
// It reads the environment variable only and does not check that the library was really loaded.
bool PreloadActive() {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload != nullptr && std::strstr(preload, "libumockdev-preload") != nullptr;
}

// ---------------------------------------------------------------------------------------------
// The device: usbdevfs requests

EmulatedDevice::EmulatedDevice(EmulatedBus& bus, std::uint16_t vendorId, std::uint16_t productId,
                               std::uint16_t bcdDevice, std::unique_ptr<VirtualLogger> logger, bool configuredAtPlug)
    : m_bus(bus),
      m_vendorId(vendorId),
      m_productId(productId),
      m_bcdDevice(bcdDevice),
      m_logger(std::move(logger)),
      m_configuredAtPlug(configuredAtPlug),
      m_impl(std::make_unique<Impl>()) {}

// URBs the host never reaped still hold their references here. The handler may be null if the
// device was never plugged, and the pipe is already closed and set to -1 if the device was
// removed.
EmulatedDevice::~EmulatedDevice() {
    for (Urb& u : m_impl->urbs) g_object_unref(u.data);
    m_impl->urbs.clear();
    if (m_impl->fifo >= 0) close(m_impl->fifo);
    if (m_impl->handler != nullptr) {
        g_signal_handler_disconnect(m_impl->handler, m_impl->signalId);
        g_object_unref(m_impl->handler);
    }
}

int EmulatedDevice::DeviceNumber() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_impl->deviceNumber;
}

std::string EmulatedDevice::PortPath() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_impl->portPath;
}

// False as soon as an injected unplug strikes, even though the sysfs entry is still there until
// the next FinishRemovals.
bool EmulatedDevice::IsPlugged() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_impl->plugged && !m_impl->gone;
}

// Arming an endpoint again replaces its earlier fault with a fresh one. Submit consults it when a
// URB for that endpoint is accepted.
void EmulatedDevice::InjectBusError(std::uint8_t endpoint, FaultTrigger when) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_impl->busErrors[endpoint] = ArmedFault(when);
}

// If both kinds of fault are armed on one endpoint, Submit asks this one first; when it strikes,
// the bus error is not asked about that URB at all.
void EmulatedDevice::InjectUnplug(std::uint8_t endpoint, FaultTrigger when) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_impl->unplugs[endpoint] = ArmedFault(when);
}

std::vector<IoctlEvent> EmulatedDevice::Ioctls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_impl->ioctls;
}

// Values come in the order of the calls, and failed calls are included; a caller that cares about
// the outcome must look at the results in Ioctls.
std::vector<unsigned> EmulatedDevice::ValuesOf(const std::string& name) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<unsigned> out;
    for (const IoctlEvent& e : m_impl->ioctls)
        if (e.name == name) out.push_back(e.value);
    return out;
}

int EmulatedDevice::CountOf(const std::string& name) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(std::count_if(m_impl->ioctls.begin(), m_impl->ioctls.end(),
                                          [&](const IoctlEvent& e) { return e.name == name; }));
}

int EmulatedDevice::NothingToReapCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_impl->nothingToReap;
}

// Resets what was recorded, including the count of empty reaps. Armed faults and queued URBs are
// untouched, so a test can clear the record in the middle of a session.
void EmulatedDevice::ClearIoctls() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_impl->ioctls.clear();
    m_impl->nothingToReap = 0;
}

namespace {

// Everything below runs on umockdev's handler thread with the device's mutex held.
class Handler {
public:
    // Built anew for each ioctl and discarded after Dispatch. It keeps references to the device's
    // state and to the log function, so both must outlive it.
    Handler(EmulatedDevice::Impl& impl, VirtualLogger* logger, std::uint16_t vendorId, std::uint16_t productId,
            std::uint16_t bcdDevice, UMockdevIoctlClient* client, const std::function<void(const std::string&)>& log)
        : m_impl(impl),
          m_logger(logger),
          m_vendorId(vendorId),
          m_productId(productId),
          m_bcdDevice(bcdDevice),
          m_client(client),
          m_log(log) {}

    // Every path through here must complete the client's request exactly once, since the host's
    // ioctl call stays blocked until then. Most requests do so through Finish, which takes a name;
    // ReapDone completes the request itself when it returns true.
    void Dispatch() {
        const unsigned long request = umockdev_ioctl_client_get_request(m_client);
        const char* node = umockdev_ioctl_client_get_devnode(m_client);
        // A host that still holds the node of an earlier plug talks to a device that is gone.
        const bool stale = node == nullptr || m_impl.devNode != node || !m_impl.plugged;
        if (stale || m_impl.gone) {
            // URBs that were finished before or by the unplug can still be collected, as the
            // REAP_AFTER_DISCONNECT capability promises. Only when none is left does the host get
            // ENODEV.
            if (request == USBDEVFS_REAPURBNDELAY && ReapDone()) return;
            Record(NameOf(request), 0, 0, ENODEV);
            Complete(-1, ENODEV);
            return;
        }
        switch (request) {
            case USBDEVFS_GET_CAPABILITIES: {
                UMockdevIoctlData* d = Resolve(sizeof(std::uint32_t));
                if (d != nullptr) {
                    std::memcpy(d->data, &kCapabilities, sizeof kCapabilities);
                    g_object_unref(d);
                }
                Finish("GET_CAPABILITIES", 0, 0, 0);
                return;
            }
            case USBDEVFS_SETCONFIGURATION: {
                // Configuration 1 is the only one there is, and 0 returns the device to the
                // unconfigured state.
                const unsigned value = ResolveUInt();
                if (m_logger != nullptr)
                    m_logger->SetConfiguration(static_cast<std::uint8_t>(value));
                else
                    m_impl.configuration = static_cast<std::uint8_t>(value == 1 ? 1 : 0);
                // Pending URBs die with the old configuration.
                for (Urb& u : m_impl.urbs)
                    if (!u.done) Finish(u, -ESHUTDOWN);
                // sysfs follows the device's state; libusb reads the active configuration there.
                umockdev_testbed_set_attribute(Testbed(), m_impl.sysPath.c_str(), "bConfigurationValue",
                                               value == 1 ? "1\n" : "\n");
                // Comes after the pending URBs were finished, because this call also refreshes the
                // pipe and so lets libusb's poll notice them.
                Finish("SETCONFIGURATION", value, 0, value == 1 || value == 0 ? 0 : EINVAL);
                return;
            }
            case USBDEVFS_CLAIMINTERFACE:
            case USBDEVFS_RELEASEINTERFACE: {
                const unsigned number = ResolveUInt();
                // Only interface 0 exists, and only while the device is configured; anything else
                // gets ENOENT, for a claim as well as a release.
                const int err = Configuration() == 0 || number != 0 ? ENOENT : 0;
                Finish(request == USBDEVFS_CLAIMINTERFACE ? "CLAIMINTERFACE" : "RELEASEINTERFACE", number, 0, err);
                return;
            }
            case USBDEVFS_DISCONNECT_CLAIM: {
                // libusb can use this request in place of a plain claim. With no kernel driver to
                // detach it comes down to the same test: configured, and interface 0.
                UMockdevIoctlData* d = Resolve(sizeof(usbdevfs_disconnect_claim));
                unsigned number = 0;
                if (d != nullptr) {
                    number = reinterpret_cast<usbdevfs_disconnect_claim*>(d->data)->interface;
                    g_object_unref(d);
                }
                Finish("DISCONNECT_CLAIM", number, 0, Configuration() == 0 || number != 0 ? ENOENT : 0);
                return;
            }
            case USBDEVFS_GETDRIVER:
            case USBDEVFS_IOCTL:
                // No kernel driver is bound to the interface.
                Finish(request == USBDEVFS_GETDRIVER ? "GETDRIVER" : "IOCTL", 0, 0, ENODATA);
                return;
            case USBDEVFS_SETINTERFACE: {
                UMockdevIoctlData* d = Resolve(sizeof(usbdevfs_setinterface));
                usbdevfs_setinterface s{};
                if (d != nullptr) {
                    std::memcpy(&s, d->data, sizeof s);
                    g_object_unref(d);
                }
                bool ok;
                if (m_logger != nullptr) {
                    ok = m_logger->SetInterface(static_cast<std::uint8_t>(s.interface),
                                                static_cast<std::uint8_t>(s.altsetting));
                } else {
                    // A device without a logger model accepts alternate settings 0 and 1 of
                    // interface 0, and only once configured. A refused request leaves the current
                    // setting as it was.
                    ok = m_impl.configuration != 0 && s.interface == 0 && s.altsetting <= 1;
                    if (ok) m_impl.alternateSetting = static_cast<std::uint8_t>(s.altsetting);
                }
                Finish("SETINTERFACE", s.interface, s.altsetting, ok ? 0 : EINVAL);
                ServeIn();
                return;
            }
            case USBDEVFS_CLEAR_HALT: {
                const unsigned endpoint = ResolveUInt();
                // HasEndpoint is false without a logger model, so the call through m_logger in the
                // next statement cannot meet a null pointer.
                const bool known = HasEndpoint(static_cast<std::uint8_t>(endpoint));
                if (known) m_logger->ClearHalt(static_cast<std::uint8_t>(endpoint));
                Finish("CLEAR_HALT", endpoint, 0, known ? 0 : ENOENT);
                ServeIn();
                return;
            }
            case USBDEVFS_SUBMITURB: Submit(); return;
            case USBDEVFS_REAPURBNDELAY:
            case USBDEVFS_REAPURB:
                // A blocking reap is answered with EAGAIN like the non-blocking one. Waiting here
                // would hold the device's mutex and keep out the very request that could finish a
                // URB.
                if (!ReapDone()) {
                    ++m_impl.nothingToReap;
                    Complete(-1, EAGAIN);
                }
                return;
            case USBDEVFS_DISCARDURB: Discard(); return;
            default: {
                // An unknown request is recorded under its hexadecimal number and refused with
                // ENOTTY, the usual answer for an ioctl a node does not support.
                Finish(NameOf(request), 0, 0, ENOTTY);
                return;
            }
        }
    }

private:
    // Serves the requests that Dispatch does not name itself: those to a device that is gone and
    // those it does not know. A request missing from this list shows up as "ioctl 0x...".
    static std::string NameOf(unsigned long request) {
        switch (request) {
            case USBDEVFS_GET_CAPABILITIES: return "GET_CAPABILITIES";
            case USBDEVFS_SETCONFIGURATION: return "SETCONFIGURATION";
            case USBDEVFS_CLAIMINTERFACE: return "CLAIMINTERFACE";
            case USBDEVFS_RELEASEINTERFACE: return "RELEASEINTERFACE";
            case USBDEVFS_SETINTERFACE: return "SETINTERFACE";
            case USBDEVFS_CLEAR_HALT: return "CLEAR_HALT";
            case USBDEVFS_SUBMITURB: return "SUBMITURB";
            case USBDEVFS_REAPURBNDELAY: return "REAPURBNDELAY";
            case USBDEVFS_DISCARDURB: return "DISCARDURB";
            default: {
                char buf[32];
                std::snprintf(buf, sizeof buf, "ioctl 0x%lx", request);
                return buf;
            }
        }
    }

    UMockdevTestbed* Testbed() { return m_impl.testbed; }

    // Fetches `len` bytes from the address the ioctl argument points to. The caller owns the
    // returned reference and must drop it; a failed read gives null, and the error text is
    // discarded.
    UMockdevIoctlData* Resolve(std::size_t len) {
        GError* error = nullptr;
        UMockdevIoctlData* d = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(m_client), 0, len, &error);
        if (error != nullptr) g_error_free(error);
        return d;
    }
    // Reads the unsigned int that the argument points to. An unreadable argument yields 0, which
    // callers cannot tell from a real 0.
    unsigned ResolveUInt() {
        UMockdevIoctlData* d = Resolve(sizeof(unsigned));
        if (d == nullptr) return 0;
        unsigned v = 0;
        std::memcpy(&v, d->data, sizeof v);
        g_object_unref(d);
        return v;
    }

    std::uint8_t Configuration() const {
        return m_logger != nullptr ? m_logger->Configuration() : m_impl.configuration;
    }
    // False also for an unconfigured device and for one without a logger model, so bulk URBs to
    // either are refused at submission.
    bool HasEndpoint(std::uint8_t endpoint) const {
        return m_logger != nullptr && Configuration() != 0 && m_logger->HasEndpoint(endpoint);
    }

    // `result` is 0 or a positive errno of the ioctl itself. For SUBMITURB that means only whether
    // the URB was accepted; how the transfer ended goes to the log and into the URB's status.
    void Record(const std::string& name, unsigned value, unsigned extra, int result) {
        m_impl.ioctls.push_back({name, value, extra, result});
        char line[160];
        std::snprintf(line, sizeof line, "%03d %-16s %u/%u -> %s", m_impl.deviceNumber, name.c_str(), value, extra,
                      result == 0 ? "ok" : std::strerror(result));
        m_log(line);
    }
    void Complete(long result, int err) { umockdev_ioctl_client_complete(m_client, result, err); }
    // The order matters: once Complete has run, the host goes on and may poll at once, so the
    // record and the pipe must be up to date by then. A failure returns -1 with `err` as errno.
    void Finish(const std::string& name, unsigned value, unsigned extra, int err) {
        Record(name, value, extra, err);
        UpdateReadiness();
        Complete(err == 0 ? 0 : -1, err);
    }

    // URBs ----------------------------------------------------------------------------------

    void Finish(Urb& u, int status, std::size_t actual = 0) {
        usbdevfs_urb* urb = u.Get();
        urb->status = status;
        urb->actual_length = static_cast<int>(actual);
        u.done = true;
        char line[200];
        std::snprintf(line, sizeof line, "%03d   URB ep %02x %s %d -> %s, %zu bytes%s%s", m_impl.deviceNumber,
                      urb->endpoint, u.IsIn() ? "IN " : "OUT", urb->buffer_length, StatusName(status), actual,
                      u.IsIn() && actual > 0 ? ": " : "",
                      u.IsIn() && actual > 0 ? Hex(u.Buffer(), actual).c_str() : "");
        m_log(line);
    }

    // Accepting a URB and finishing it are separate: the ioctl succeeds even if the transfer
    // stalls or the cable comes out, and the host learns of that when it reaps. An IN URB without
    // data simply stays in the queue.
    void Submit() {
        GError* error = nullptr;
        UMockdevIoctlData* data =
            umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(m_client), 0, sizeof(usbdevfs_urb), &error);
        if (error != nullptr) g_error_free(error);
        if (data == nullptr) {
            Finish("SUBMITURB", 0, 0, EFAULT);
            return;
        }
        auto* urb = reinterpret_cast<usbdevfs_urb*>(data->data);
        // A zero-length transfer has no buffer to fetch. Otherwise this replaces the host's buffer
        // pointer in the local struct with one to a local copy, which must happen before Buffer()
        // is used.
        if (urb->buffer_length > 0) {
            UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(data, offsetof(usbdevfs_urb, buffer),
                                                                    static_cast<gsize>(urb->buffer_length), &error);
            if (error != nullptr) g_error_free(error);
            if (buffer != nullptr) g_object_unref(buffer);  // the URB's data keeps it
        }
        const std::uint8_t endpoint = urb->endpoint;
        const bool control = urb->type == USBDEVFS_URB_TYPE_CONTROL;
        // Control transfers pass in any configuration state, since endpoint 0 always exists. Of
        // the rest only bulk URBs to a known endpoint are taken. A refused one never enters the
        // queue, so its reference is dropped here.
        if (!control && (urb->type != USBDEVFS_URB_TYPE_BULK || !HasEndpoint(endpoint))) {
            g_object_unref(data);
            Finish("SUBMITURB", static_cast<unsigned>(urb->buffer_length), endpoint, ENOENT);
            return;
        }
        Record("SUBMITURB", static_cast<unsigned>(urb->buffer_length), endpoint, 0);
        if (!control && (endpoint & 0x80) == 0) LogOutBytes(urb);

        // The queue takes over the reference to `data`. From here on it must not be released in
        // this method, only by a reap or the destructor.
        m_impl.urbs.push_back(Urb{m_client, data});
        Urb& u = m_impl.urbs.back();

        // Strikes() is asked only for the endpoint of the URB being submitted, so traffic on other
        // endpoints does not advance an armed fault.
        auto fires = [](std::map<std::uint8_t, ArmedFault>& faults, std::uint8_t ep) {
            auto it = faults.find(ep);
            return it != faults.end() && it->second.Strikes();
        };
        if (fires(m_impl.unplugs, endpoint)) {
            // The URB was accepted; then the cable came out.
            m_log("    *** unplugged during the transfer");
            // The new URB is already in the queue, so this loop finishes it along with those that
            // were waiting.
            for (Urb& p : m_impl.urbs)
                if (!p.done) Finish(p, -ESHUTDOWN);
            m_impl.gone = true;
        } else if (fires(m_impl.busErrors, endpoint)) {
            Finish(u, -EPROTO);
        } else if (control) {
            Control(u);
        } else if (!u.IsIn()) {
            // The model judges the whole buffer at once: acceptance reports the full length as
            // transferred, refusal becomes a stall with 0 bytes.
            const bool accepted =
                m_logger->HandleOut(endpoint, u.Buffer(), static_cast<std::size_t>(urb->buffer_length));
            if (accepted)
                Finish(u, 0, static_cast<std::size_t>(urb->buffer_length));
            else
                Finish(u, -EPIPE);
            // The bytes just received may have made the model produce an answer for an IN URB that
            // was queued earlier.
            ServeIn();
        } else {
            // Goes through the whole queue and not just the new URB, so an older one waiting on
            // the same endpoint gets the data first.
            ServeIn();
        }
        UpdateReadiness();
        Complete(0, 0);
    }

    void LogOutBytes(const usbdevfs_urb* urb) {
        m_log("          out: " +
              Hex(static_cast<const std::uint8_t*>(urb->buffer), static_cast<std::size_t>(urb->buffer_length)));
    }

    // Standard requests on endpoint 0: descriptors are answered, anything else stalls.
    void Control(Urb& u) {
        usbdevfs_urb* urb = u.Get();
        std::uint8_t* setup = u.Buffer();
        // A control URB's buffer starts with the eight-byte setup packet, with the data behind it;
        // without those eight bytes there is no request to read.
        if (urb->buffer_length < 8 || setup == nullptr) {
            Finish(u, -EPIPE);
            return;
        }
        // The answer is cut to the smallest of three lengths. If the host asks for the first 9
        // bytes of a configuration descriptor, buffer_length is 17, room and wLength are both 9,
        // and 9 bytes are copied.
        const std::size_t room = static_cast<std::size_t>(urb->buffer_length) - 8;
        const std::size_t wLength = static_cast<std::size_t>(setup[6] | (setup[7] << 8));
        std::vector<std::uint8_t> answer;
        // 0x80 with request 0x06 is a standard GET_DESCRIPTOR. The high byte of wValue, setup[3],
        // selects the type, 1 for device and 2 for configuration; the low byte, setup[2], is the
        // index, and only configuration 0 exists.
        if (setup[0] == 0x80 && setup[1] == 0x06 && setup[3] == 0x01) {
            const auto d = MakeDeviceDescriptor(m_vendorId, m_productId, m_bcdDevice);
            answer.assign(d.begin(), d.end());
        } else if (setup[0] == 0x80 && setup[1] == 0x06 && setup[3] == 0x02 && setup[2] == 0) {
            answer = m_logger != nullptr ? m_logger->ConfigurationDescriptor() : MakeConfigurationDescriptor({});
        } else {
            Finish(u, -EPIPE);
            return;
        }
        const std::size_t n = std::min({answer.size(), wLength, room});
        // Data goes behind the setup packet, and the reported length leaves those eight bytes out,
        // as usbdevfs does.
        std::memcpy(setup + 8, answer.data(), n);
        Finish(u, 0, n);
    }

    // Hands the device's pending data to IN URBs, oldest first.
    void ServeIn() {
        if (m_logger == nullptr) return;
        for (Urb& u : m_impl.urbs) {
            if (u.done || !u.IsIn() || u.Get()->type != USBDEVFS_URB_TYPE_BULK) continue;
            const std::uint8_t ep = u.Get()->endpoint;
            // A waiting URB is no transfer yet: only ask the device when it has something to
            // send, or when the endpoint is halted (it then answers every IN with a stall).
            if (!m_logger->HasPendingIn(ep) && !m_logger->IsHalted(ep)) continue;
            // The URB's length is passed as the limit because the result is copied straight into
            // its buffer. If the model returns nothing and the endpoint is not halted, the URB
            // stays pending.
            auto bytes = m_logger->TakeIn(ep, static_cast<std::size_t>(u.Get()->buffer_length));
            if (bytes) {
                std::memcpy(u.Buffer(), bytes->data(), bytes->size());
                Finish(u, 0, bytes->size());
            } else if (m_logger->IsHalted(ep)) {
                Finish(u, -EPIPE);
            }
        }
    }

    // Hands the client its oldest finished URB, skipping any still pending: with an IN URB waiting
    // and a later OUT finished, the OUT comes back first. True means the ioctl has been completed;
    // on false nothing was sent and the caller must answer.
    bool ReapDone() {
        for (auto it = m_impl.urbs.begin(); it != m_impl.urbs.end(); ++it) {
            if (!it->done || it->client != m_client) continue;
            UMockdevIoctlData* ptr = Resolve(sizeof(void*));
            if (ptr == nullptr) return false;
            // The result of a reap is a pointer: the host gets back the address of the struct it
            // submitted, by which libusb finds its transfer again.
            umockdev_ioctl_data_set_ptr(ptr, 0, it->data);
            g_object_unref(ptr);
            const usbdevfs_urb* urb = it->Get();
            // The length and endpoint have to be read before the queue's reference is dropped in
            // the next statement.
            Record("REAPURBNDELAY", static_cast<unsigned>(urb->actual_length), urb->endpoint, 0);
            g_object_unref(it->data);
            m_impl.urbs.erase(it);
            // Runs after the erase, so that the pipe is filled again when this was the last
            // finished URB.
            UpdateReadiness();
            Complete(0, 0);
            return true;
        }
        return false;
    }

    void Discard() {
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(m_client);
        // For this request the argument is itself the address of the host's URB struct, not a
        // pointer to some value. It is compared with the address each queued copy was fetched
        // from.
        gulong address = 0;
        std::memcpy(&address, arg->data, sizeof address);
        for (Urb& u : m_impl.urbs) {
            if (u.client != m_client || u.data->client_addr != address) continue;
            if (u.done) break;  // already complete: the host will reap it
            Record("DISCARDURB", static_cast<unsigned>(u.Get()->buffer_length), u.Get()->endpoint, 0);
            Finish(u, -ENOENT);
            UpdateReadiness();
            Complete(0, 0);
            return;
        }
        // Reached for an unknown address and for a URB that is already finished. EINVAL is what
        // usbdevfs answers then, and libusb takes it to mean that the URB will turn up in a reap.
        Finish("DISCARDURB", 0, 0, EINVAL);
    }

    // libusb waits until the node polls writable before it reaps. Keep the pipe full while
    // nothing can be reaped and empty while something can, so that it neither spins nor waits.
    void UpdateReadiness() {
        // After a removal there is no pipe, but a late reap still comes through here.
        if (m_impl.fifo < 0) return;
        const bool ready = std::any_of(m_impl.urbs.begin(), m_impl.urbs.end(), [](const Urb& u) { return u.done; });
        char buf[kFifoSize];
        if (ready) {
            // Reads until the pipe is empty; the descriptor is non-blocking, so the loop ends with
            // an error instead of waiting.
            while (read(m_impl.fifo, buf, sizeof buf) > 0) {
            }
        } else {
            std::memset(buf, 0, sizeof buf);
            while (write(m_impl.fifo, buf, sizeof buf) > 0) {
            }
            // A write of a full page is all or nothing on Linux, so it fails if even one byte is
            // already in the pipe. Single bytes fill whatever is left: with 1000 bytes present,
            // 3096 more go in.
            while (write(m_impl.fifo, buf, 1) > 0) {
            }
        }
    }

    EmulatedDevice::Impl& m_impl;
    VirtualLogger* m_logger;
    std::uint16_t m_vendorId;
    std::uint16_t m_productId;
    std::uint16_t m_bcdDevice;
    UMockdevIoctlClient* m_client;
    const std::function<void(const std::string&)>& m_log;
};

}  // namespace

gboolean EmulatedDevice::Impl::OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    auto& device = *static_cast<EmulatedDevice*>(self);
    // Held for the whole request, so a test's calls see the device before or after an ioctl but
    // never halfway through.
    std::lock_guard<std::mutex> lock(device.m_mutex);
    EmulatedBus& bus = device.m_bus;
    // A named std::function because Handler stores only a reference to it. A lambda passed
    // directly would be converted to a temporary that is gone before Dispatch runs.
    const std::function<void(const std::string&)> log = [&bus](const std::string& line) { bus.AppendLog(line); };
    Handler handler(*device.m_impl, device.m_logger.get(), device.m_vendorId, device.m_productId, device.m_bcdDevice,
                    client, log);
    handler.Dispatch();
    // Tells umockdev that the request was handled here. The result itself was already sent through
    // Complete.
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// The bus

EmulatedBus::EmulatedBus() : m_testbed(std::make_unique<Testbed>()) {
    if (!PreloadActive()) {
        std::fputs(
            "EmulatedBus: libumockdev-preload.so.0 is not in LD_PRELOAD; libusb would see the real "
            "/sys and /dev\n",
            stderr);
        std::abort();
    }
    m_testbed->testbed = umockdev_testbed_new();
    gchar* root = umockdev_testbed_get_root_dir(m_testbed->testbed);
    m_testbed->rootDir = root;
    g_free(root);
}

EmulatedBus::~EmulatedBus() {
    // The devices go first, while the testbed they were attached to still exists.
    m_devices.clear();
    g_object_unref(m_testbed->testbed);
}

double EmulatedBus::ElapsedMs() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_testbed->start).count();
}

void EmulatedBus::AppendLog(const std::string& line) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%10.3f ms  ", ElapsedMs());
    // This mutex is taken while a device's mutex is held, by the ioctl handler and by Plug. Code
    // that holds it must therefore not lock a device, or the two could deadlock.
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_log.push_back(stamp + line);
}

std::string EmulatedBus::Log() const {
    std::lock_guard<std::mutex> lock(m_logMutex);
    std::string out;
    for (const std::string& line : m_log) out += line + '\n';
    return out;
}

EmulatedDevice& EmulatedBus::AddLogger(std::vector<LogRecord> records, std::uint16_t bcdDevice, bool configuredAtPlug,
                                       const std::string& portPath) {
    // A device pulled by an injected fault is still listed in sysfs. Clearing it first frees its
    // port before another device is added.
    FinishRemovals();
    auto logger = std::make_unique<VirtualLogger>(std::move(records), bcdDevice);
    const auto descriptor = logger->DeviceDescriptor();
    // The USB ids are little-endian at offsets 8 and 10 of the device descriptor: bytes 34 12 give
    // 0x1234. Taking them from the model keeps the log line in step with the descriptors.
    const auto vendor = static_cast<std::uint16_t>(descriptor[8] | (descriptor[9] << 8));
    const auto product = static_cast<std::uint16_t>(descriptor[10] | (descriptor[11] << 8));
    m_devices.push_back(std::unique_ptr<EmulatedDevice>(
        new EmulatedDevice(*this, vendor, product, bcdDevice, std::move(logger), configuredAtPlug)));
    m_devices.back()->m_impl->portPath = portPath;
    Plug(*m_devices.back());
    // The reference stays valid when more devices are added, since the container holds pointers
    // and the device itself does not move.
    return *m_devices.back();
}

EmulatedDevice& EmulatedBus::AddOtherDevice(std::uint16_t vendorId, std::uint16_t productId,
                                            const std::string& portPath) {
    FinishRemovals();
    m_devices.push_back(
        std::unique_ptr<EmulatedDevice>(new EmulatedDevice(*this, vendorId, productId, 0x0100, nullptr, true)));
    m_devices.back()->m_impl->portPath = portPath;
    Plug(*m_devices.back());
    return *m_devices.back();
}

void EmulatedBus::Plug(EmulatedDevice& device) {
    UMockdevTestbed* tb = m_testbed->testbed;
    std::lock_guard<std::mutex> lock(device.m_mutex);
    EmulatedDevice::Impl& impl = *device.m_impl;
    impl.testbed = tb;
    // Each plug takes a new number and so a new node name, which is how Dispatch recognises a host
    // still using the old one.
    impl.deviceNumber = m_nextDeviceNumber++;
    // Only a device without a port gets the next free number; the chosen path is kept, so a
    // re-plug lands on the same port.
    if (impl.portPath.empty()) impl.portPath = "1-" + std::to_string(m_nextPort++);
    char node[64];
    std::snprintf(node, sizeof node, "/dev/bus/usb/001/%03d", impl.deviceNumber);
    impl.devNode = node;
    // Behind a hub the entry sits in the hub's: .../usb1/1-4/1-4.2.
    impl.sysPath = "/sys/devices/pci0000:00/0000:00:14.0/usb1";
    // Adds one directory for each hub on the way. For "1-4.2.3" the loop appends /1-4 and /1-4.2,
    // and the device's own /1-4.2.3 follows below.
    for (std::size_t dot = impl.portPath.find('.'); dot != std::string::npos; dot = impl.portPath.find('.', dot + 1))
        impl.sysPath += "/" + impl.portPath.substr(0, dot);
    impl.sysPath += "/" + impl.portPath;
    // The kernel's devpath: the port path without its bus ("4.2").
    const std::string devpath = impl.portPath.substr(impl.portPath.find('-') + 1);

    // One handler for the device's whole life: a host that kept the node of an earlier plug
    // open still reaches it, and is told the device is gone.
    if (impl.handler == nullptr) {
        impl.handler = umockdev_ioctl_base_new();
        impl.signalId =
            g_signal_connect(impl.handler, "handle-ioctl", G_CALLBACK(EmulatedDevice::Impl::OnIoctl), &device);
    }
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(tb, node, impl.handler, &error)) {
        std::fprintf(stderr, "attach_ioctl %s: %s\n", node, error != nullptr ? error->message : "?");
        std::abort();
    }

    std::vector<std::uint8_t> descriptors;
    if (device.m_logger != nullptr) {
        // The device arrives in its power-on state; the kernel may configure it right away.
        device.m_logger->PowerCycle();
        if (device.m_configuredAtPlug) device.m_logger->SetConfiguration(1);
        // The sysfs file "descriptors" holds the device descriptor followed directly by the
        // configuration descriptor, so the two are joined in that order.
        const auto d = device.m_logger->DeviceDescriptor();
        const auto c = device.m_logger->ConfigurationDescriptor();
        descriptors.assign(d.begin(), d.end());
        descriptors.insert(descriptors.end(), c.begin(), c.end());
    } else {
        impl.configuration = 1;
        impl.alternateSetting = 0;
        const auto d = MakeDeviceDescriptor(device.m_vendorId, device.m_productId, device.m_bcdDevice);
        const auto c = MakeConfigurationDescriptor({});
        descriptors.assign(d.begin(), d.end());
        descriptors.insert(descriptors.end(), c.begin(), c.end());
    }
    const bool configured = device.m_logger != nullptr ? device.m_logger->Configuration() != 0 : true;

    char number[8];
    std::snprintf(number, sizeof number, "%03d", impl.deviceNumber);
    std::ostringstream text;
    // umockdev's "P:" line wants the path without its leading "/sys", hence substr(4). In the "A:"
    // lines the escaped \n is part of the attribute's value, as in real sysfs, while the second
    // newline ends the line.
    text << "P: " << impl.sysPath.substr(4) << "\n"
         << "N: bus/usb/001/" << number << "\n"
         << "E: SUBSYSTEM=usb\n"
         << "E: DEVTYPE=usb_device\n"
         << "E: DRIVER=usb\n"
         << "E: DEVNAME=" << node << "\n"
         << "E: BUSNUM=001\n"
         << "E: DEVNUM=" << number << "\n"
         << "A: busnum=1\\n\n"
         << "A: devnum=" << impl.deviceNumber << "\\n\n"
         << "A: devpath=" << devpath << "\\n\n"
         << "A: speed=480\\n\n"
         << "A: bConfigurationValue=" << (configured ? "1" : "") << "\\n\n"
         << "H: descriptors=" << HexString(descriptors.data(), descriptors.size()) << "\n";
    if (!umockdev_testbed_add_from_string(tb, text.str().c_str(), &error)) {
        std::fprintf(stderr, "add_from_string: %s\n", error != nullptr ? error->message : "?");
        std::abort();
    }

    // The node becomes a pipe whose fill level tells libusb's poll whether a URB can be reaped.
    const std::string path = m_testbed->rootDir + node;
    // Adding the device has already created a file for the node, and mkfifo fails if the name
    // exists, so this must follow add_from_string.
    unlink(path.c_str());
    if (mkfifo(path.c_str(), 0666) != 0) {
        std::perror("mkfifo");
        std::abort();
    }
    // Opened for reading and writing, so the open succeeds on Linux with no one at the other end
    // and this side can both fill and drain the pipe.
    impl.fifo = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (impl.fifo < 0) {
        std::perror("open fifo");
        std::abort();
    }
    // A pipe normally holds 64 KiB; reducing it to one page keeps each fill and drain short.
    fcntl(impl.fifo, F_SETPIPE_SZ, kFifoSize);
    char fill[kFifoSize] = {};
    // Starts out full, which to libusb's poll means that there is nothing to reap.
    while (write(impl.fifo, fill, sizeof fill) > 0) {
    }
    while (write(impl.fifo, fill, 1) > 0) {
    }

    impl.plugged = true;
    impl.gone = false;
    // Announced only now that descriptors and node are in place, so that a running libusb
    // never reads a half-made device.
    umockdev_testbed_uevent(tb, impl.sysPath.c_str(), "add");

    char line[160];
    std::snprintf(line, sizeof line, "%03d plugged: %04x:%04x bcdDevice %04x, %s", impl.deviceNumber, device.m_vendorId,
                  device.m_productId, device.m_bcdDevice, configured ? "configured" : "unconfigured");
    AppendLog(line);
}

// Does nothing for a device that is already out. One pulled by an injected fault had its URBs
// finished at that moment, so only the removal is left to do.
void EmulatedBus::Unplug(EmulatedDevice& device) {
    {
        // The inner block releases the mutex before FinishRemovals, which locks each device in
        // turn; std::mutex cannot be locked twice by the same thread.
        std::lock_guard<std::mutex> lock(device.m_mutex);
        EmulatedDevice::Impl& impl = *device.m_impl;
        if (!impl.plugged) return;
        if (!impl.gone) {
            for (Urb& u : impl.urbs)
                if (!u.done) {
                    u.Get()->status = -ESHUTDOWN;
                    u.done = true;
                }
            impl.gone = true;
        }
    }
    FinishRemovals();
}

// Also works on a device that is already out, in which case it is just plugged in. The object, its
// port and its recorded ioctls stay the same, but the node and address are new.
void EmulatedBus::Replug(EmulatedDevice& device) {
    Unplug(device);
    FinishRemovals();
    Plug(device);
}

// Completes the removal of each device that is marked gone and skips the others, so calling it
// again is harmless. The caller must not hold a device's mutex.
void EmulatedBus::FinishRemovals() {
    UMockdevTestbed* tb = m_testbed->testbed;
    for (auto& d : m_devices) {
        std::lock_guard<std::mutex> lock(d->m_mutex);
        EmulatedDevice::Impl& impl = *d->m_impl;
        if (!impl.plugged || !impl.gone) continue;
        // The event names the sysfs entry, so it is sent before that entry is deleted.
        umockdev_testbed_uevent(tb, impl.sysPath.c_str(), "remove");
        umockdev_testbed_remove_device(tb, impl.sysPath.c_str());
        GError* error = nullptr;
        umockdev_testbed_detach_ioctl(tb, impl.devNode.c_str(), &error);
        if (error != nullptr) g_error_free(error);
        if (impl.fifo >= 0) close(impl.fifo);
        // Makes UpdateReadiness skip the pipe and keeps the destructor from closing the same
        // descriptor a second time.
        impl.fifo = -1;
        // The URB queue is deliberately left alone: the host may still reap what the unplug
        // finished, through the branch for absent devices in Dispatch.
        impl.plugged = false;
        impl.gone = false;
        char line[80];
        std::snprintf(line, sizeof line, "%03d removed", impl.deviceNumber);
        AppendLog(line);
    }
}

}  // namespace kx470::usbemu
