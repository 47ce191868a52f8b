// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `kx470-cli watch` run in-process on a thread of its own, while the test plugs and unplugs
// loggers: its standard output and error can be waited for line by line as they come, and a
// termination signal can be sent to it. The pauses after the logger's commands only get
// counted, unless the test hooks them.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "cli/CliApp.h"
#include "usb/UsbBackend.h"

namespace kx470::test {

// 2026-12-15 14:03:27 UTC, the plug-in time watch's tests give their loggers; with UtcZone in
// force it is the local time of the files' names too.
inline constexpr std::time_t kWatchPlugInTime = 1797343407;
inline const std::string kWatchStamp = "2026-12-15T14-03-27";

// TZ=UTC0 for as long as it lives: watch names its files in local time.
class UtcZone {
public:
    UtcZone() {
        if (const char* tz = std::getenv("TZ")) m_oldTz = tz;
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
    }
    ~UtcZone() {
        if (m_oldTz)
            ::setenv("TZ", m_oldTz->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    UtcZone(const UtcZone&) = delete;
    UtcZone& operator=(const UtcZone&) = delete;

private:
    std::optional<std::string> m_oldTz;
};

// An output stream that a watching thread writes and the test reads, waiting for what it
// expects.
class SharedText : public std::streambuf {
public:
    std::string Text() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_text;
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        const std::string text = Text();
        for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(text.substr(at, end - at));
        return lines;
    }
    // Waits until text has appeared `times` times; false when it has not within the time-out.
    bool WaitFor(const std::string& text, int times = 1, std::chrono::seconds timeout = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_grown.wait_for(lock, timeout, [&] { return Count(text) >= times; });
    }

protected:
    int_type overflow(int_type c) override {
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_text.append(s, static_cast<std::size_t>(n));
        }
        m_grown.notify_all();
        return n;
    }

private:
    int Count(const std::string& text) const {
        int n = 0;
        for (std::size_t at = m_text.find(text); at != std::string::npos; at = m_text.find(text, at + 1)) ++n;
        return n;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_grown;
    std::string m_text;
};

struct WatchSettings {
    // Called for every pause, on the download's thread; empty: the pause is only counted.
    std::function<void(std::chrono::milliseconds)> onPause;
    std::function<std::chrono::system_clock::time_point()> wallClock;
    std::chrono::milliseconds progressInterval{5000};
    bool outIsTerminal = false;
    // --database: the wait before the database is tried again after a failure.
    std::chrono::milliseconds storeRetry{10000};
};

class WatchRun {
public:
    using Settings = WatchSettings;

    WatchRun(std::vector<std::string> args, std::function<std::shared_ptr<IUsbBackend>()> bus, Settings settings = {})
        : m_settings(std::move(settings)) {
        m_context = std::make_unique<cli::CliContext>(
            cli::CliContext{m_out, m_err, std::move(bus),
                            [this](std::chrono::milliseconds pause) {
                                ++m_pauses;
                                if (m_settings.onPause) m_settings.onPause(pause);
                            },
                            false, 1, [this] { return m_signal.load(); }, m_settings.outIsTerminal,
                            m_settings.wallClock, m_settings.progressInterval, m_settings.storeRetry});
        m_thread = std::thread([this, args = std::move(args)] { m_exitCode = cli::RunCli(args, *m_context); });
    }
    ~WatchRun() {
        if (m_thread.joinable()) Stop(15);
    }
    WatchRun(const WatchRun&) = delete;
    WatchRun& operator=(const WatchRun&) = delete;

    // As if the process had caught this signal; the next Wait tells how it ended.
    void Signal(int signal) { m_signal = signal; }
    // The exit code, once the command has ended.
    int Wait() {
        if (m_thread.joinable()) m_thread.join();
        return m_exitCode;
    }
    int Stop(int signal) {
        Signal(signal);
        return Wait();
    }

    SharedText& Out() { return m_outText; }
    SharedText& Err() { return m_errText; }
    int Pauses() const { return m_pauses; }

private:
    Settings m_settings;
    SharedText m_outText, m_errText;
    std::ostream m_out{&m_outText};
    std::ostream m_err{&m_errText};
    std::atomic<int> m_signal{0};
    std::atomic<int> m_pauses{0};
    int m_exitCode = -1;
    std::unique_ptr<cli::CliContext> m_context;
    std::thread m_thread;
};

}  // namespace kx470::test
