// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/WatchEvents.h"

#include <utility>

#include "cli/LoggerSummary.h"
#include "measure/JsonWriter.h"
#include "measure/Verdict.h"

namespace kx470::cli {

using measure::JsonObject;

namespace {

// Bold white on green, bold white on red, bold black on yellow, and back to normal. A file whose
// records fail a limit is neither: the download went well (unplug, do not plug in again), but
// someone has to look at it.
constexpr const char* kDoneColour = "\033[1;97;42m";
constexpr const char* kFailedColour = "\033[1;97;41m";
constexpr const char* kLimitsFailedColour = "\033[1;30;43m";
constexpr const char* kNormal = "\033[0m";

// "31.4": tenths of a second, without the C library's locale.
std::string Seconds(std::int64_t milliseconds) {
    // Adding 50 before dividing rounds to the nearest tenth: 1249 ms gives 12 and "1.2", 1250 ms
    // gives 13 and "1.3". The time must not be negative, or the remainder would put a minus sign
    // after the point.
    const std::int64_t tenths = (milliseconds + 50) / 100;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// These words are the values of the JSON "event" key, so scripts depend on them. WatchEventText
// spells the same words in its own literals, and a renamed kind has to change in both.
const char* KindName(WatchEventKind kind) {
    switch (kind) {
        case WatchEventKind::Attached: return "attached";
        case WatchEventKind::Progress: return "progress";
        case WatchEventKind::Written: return "written";
        case WatchEventKind::Failed: return "failed";
        case WatchEventKind::Detached: return "detached";
        case WatchEventKind::Stored: return "stored";
        case WatchEventKind::StoreFailed: return "storeFailed";
    }
    return "";
}

}  // namespace

std::string WatchEventText(const WatchEvent& event, bool forTerminal) {
    const std::string& port = event.location.portPath;
    switch (event.kind) {
        case WatchEventKind::Attached:
            return port + " attached: bcdDevice " + BcdText(event.bcdDevice) + ", " + std::to_string(event.records) +
                   " records";
        case WatchEventKind::Progress:
            return port + " progress: " + std::to_string(event.recordsRead) + " of " + std::to_string(event.records) +
                   " records";
        case WatchEventKind::Written: {
            const std::string records = std::to_string(event.records) + " records";
            // Built once for both forms: the plain line is the port and these details, the
            // terminal line puts the coloured outcome in front of them.
            std::string details = event.file.value_or("") + ", " + records + ", " + Seconds(event.milliseconds) + " s";
            if (event.limits) details += ", " + measure::LimitsEventText(*event.limits);
            if (event.reset) details += ", logger reset";
            if (!forTerminal) return port + " written: " + details;
            std::string outcome = " " + port + " written, " + records;
            if (event.limits) outcome += ", " + measure::LimitsOutcomeText(*event.limits);
            // The optional is tested before Pass is called on it. A file that was not checked
            // against limits counts as done and gets the green band.
            const bool limitsFailed = event.limits && !event.limits->Pass();
            // The colour is reset before the details, so the band covers just the outcome and the
            // path after it stays in the terminal's normal colours.
            return (limitsFailed ? kLimitsFailedColour : kDoneColour) + outcome + ": unplug " + kNormal + " " + details;
        }
        case WatchEventKind::Failed: {
            std::string details = event.reason;
            if (event.file) details += " (" + *event.file + " was written)";
            if (!forTerminal) return port + " failed: " + details;
            // The parentheses make a std::string first; without them the colour and the " " after
            // it would be two character pointers, which cannot be added.
            return kFailedColour + (" " + port + " failed: unplug, plug in again ") + kNormal + " " + details;
        }
        case WatchEventKind::Detached: return port + " detached";
        case WatchEventKind::Stored:
            // The port is empty when neither a download nor the file's name gave one; the space
            // goes with it, so the line then starts at "stored:".
            return (port.empty() ? "" : port + " ") + "stored: " + event.file.value_or("") + ", " +
                   std::to_string(event.records) + " records" + (event.alreadyStored ? ", already stored" : "");
        case WatchEventKind::StoreFailed:
            return (port.empty() ? "" : port + " ") + "storeFailed: " + (event.file ? *event.file + ": " : "") +
                   event.reason;
    }
    return port;
}

std::string WatchEventJson(const WatchEvent& event) {
    JsonObject json;
    json.String("event", KindName(event.kind));
    // Bus and address are known just for an event tied to an attachment. Otherwise both keys are
    // still written, as null, so each line has the same four leading keys whatever its kind.
    if (event.fromAttachment) {
        json.String("port", event.location.portPath)
            .Number("bus", event.location.bus)
            .Number("address", event.location.address);
    } else {
        const std::string& port = event.location.portPath;
        // An empty port becomes null rather than "", so a script can tell a missing port without
        // comparing strings.
        json.StringOrNull("port", port.empty() ? std::nullopt : std::optional<std::string>(port))
            .Null("bus")
            .Null("address");
    }
    switch (event.kind) {
        case WatchEventKind::Attached:
            json.Number("bcdDevice", event.bcdDevice).Number("records", event.records);
            break;
        case WatchEventKind::Progress:
            json.Number("recordsRead", event.recordsRead).Number("records", event.records);
            break;
        case WatchEventKind::Written:
            // Seconds already yields a valid JSON number such as 1.2, so it goes in through Raw
            // and not as a string.
            json.String("file", event.file.value_or(""))
                .Number("records", event.records)
                .Raw("seconds", Seconds(event.milliseconds))
                .Boolean("reset", event.reset);
            // Without a limit check its keys are left out altogether, unlike "file" of a failed
            // event, which is written as null.
            if (event.limits) measure::AddLimitsEventJson(json, *event.limits);
            break;
        case WatchEventKind::Failed:
            json.String("reason", event.reason).Number("exitCode", event.exitCode).StringOrNull("file", event.file);
            break;
        case WatchEventKind::Detached: break;
        case WatchEventKind::Stored:
            json.String("file", event.file.value_or(""))
                .Number("records", event.records)
                .Number("downloadId", event.downloadId)
                .Boolean("alreadyStored", event.alreadyStored);
            break;
        case WatchEventKind::StoreFailed: json.StringOrNull("file", event.file).String("reason", event.reason); break;
    }
    return json.Text();
}

// May be called from several threads at once. The lock ends before the notification, so the woken
// thread does not run straight into a mutex still held here.
void WatchQueue::Post(WatchEvent event) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(std::move(event));
    }
    m_changed.notify_all();
}

// The flag outlives the call: a wake that comes while nobody waits ends the next WaitUntil at
// once. Several wakes before that merge into one.
void WatchQueue::Wake() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_woken = true;
    }
    m_changed.notify_all();
}

std::vector<WatchEvent> WatchQueue::WaitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The condition is checked before sleeping and after each wake-up, so an earlier post is not
    // missed and a spurious wake-up does not end the wait. With a deadline already past, this
    // returns at once with whatever is queued.
    m_changed.wait_until(lock, deadline, [this] { return m_woken || !m_events.empty(); });
    // Cleared even when events ended the wait, so a return with events may stand for a wake as
    // well. An empty result means a wake or the deadline, and does not say which.
    m_woken = false;
    // Moving the events out and clearing the queue happen under one lock; an event posted in
    // between would otherwise be cleared without being returned.
    std::vector<WatchEvent> taken(std::make_move_iterator(m_events.begin()), std::make_move_iterator(m_events.end()));
    m_events.clear();
    return taken;
}

}  // namespace kx470::cli
