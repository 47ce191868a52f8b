// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What `list` and `info` tell of one logger: where it is plugged in, its release, its endpoint
// layout, and its record count or why there is none; as a line of text and as a JSON object.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "usb/UsbBackend.h"

namespace kx470::cli {

struct LoggerSummary {
    UsbDeviceLocation location;
    std::uint16_t bcdDevice = 0;
    std::optional<int> records;
    // Why there is no record count: "cannot be opened: permission denied", "record count not
    // read: no reply within 3 s on the reply pipe"...
    std::optional<std::string> error;
};

// The endpoint layout bcdDevice selects, as info shows it:
// "two pipes (commands OUT 0x06, replies and data IN 0x85)".
std::string EndpointLayoutText(std::uint16_t bcdDevice);

// "0x0200"
std::string BcdText(std::uint16_t bcdDevice);

// One line of `list`, without the line end; the port path comes first, padded to portWidth:
// "1-4.2  bus 1 address 7  bcdDevice 0x0200  two pipes (...)  600 records".
std::string ListLine(const LoggerSummary& logger, std::size_t portWidth);

// The JSON object of `list --json` and `info --json`, on one line:
// {"port": "1-4.2", "bus": 1, "address": 7, "bcdDevice": 512, "layout": "two-pipe",
//  "endpoints": {"commandOut": 6, "replyIn": 133, "dataIn": 133}, "records": 600, "error": null}
std::string SummaryJson(const LoggerSummary& logger);

}  // namespace kx470::cli
