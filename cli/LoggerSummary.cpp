// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/LoggerSummary.h"

#include <cstdio>

#include "logger/ProtocolConstants.h"
#include "measure/JsonWriter.h"

namespace kx470::cli {

using measure::JsonObject;
namespace {

// Turns a LoggerSummary into a line of text or a JSON object. One bit of bcdDevice decides between
// the two endpoint layouts, and both forms ask IsTwoPipe for it, so they cannot disagree about a
// logger. The text shows endpoint addresses in hexadecimal, the JSON as plain numbers.
bool IsTwoPipe(std::uint16_t bcdDevice) { return (bcdDevice & kTwoPipeLayoutBit) != 0; }

// An endpoint address as the texts show it, e.g. "0x06".
std::string EndpointText(std::uint8_t endpoint) {
    // "0x", two digits and the terminator take 5 of the 8 bytes, as a uint8_t never needs a third
    // digit.
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", endpoint);
    return text;
}

}  // namespace

std::string EndpointLayoutText(std::uint16_t bcdDevice) {
    if (IsTwoPipe(bcdDevice)) {
        return "two pipes (commands OUT " + EndpointText(kTwoPipeCommandOut) + ", replies and data IN " +
               EndpointText(kTwoPipeReplyIn) + ")";
    }
    return "four pipes (commands OUT " + EndpointText(kFourPipeCommandOut) + ", replies IN " +
           EndpointText(kFourPipeReplyIn) + ", data IN " + EndpointText(kFourPipeDataIn) + ", data OUT " +
           EndpointText(kFourPipeDataOut) + ")";
}

std::string BcdText(std::uint16_t bcdDevice) {
    // The widest value, 0xffff, takes 7 bytes with its terminator; 512 is padded with a zero to
    // "0x0200".
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", bcdDevice);
    return text;
}

std::string ListLine(const LoggerSummary& logger, std::size_t portWidth) {
    std::string line = logger.location.portPath;
    // The sizes are unsigned: without the test, a path longer than portWidth would wrap the
    // difference to a huge count. "1-4" with a width of 5 gets two spaces.
    if (line.size() < portWidth) line.append(portWidth - line.size(), ' ');
    line += "  bus " + std::to_string(logger.location.bus) + " address " + std::to_string(logger.location.address);
    line += "  bcdDevice " + BcdText(logger.bcdDevice);
    line += "  " + EndpointLayoutText(logger.bcdDevice) + "  ";
    // A count wins over an error here, whereas SummaryJson gives both members.
    if (logger.records)
        line += std::to_string(*logger.records) + " records";
    else
        line += logger.error.value_or("no record count");
    return line;
}

std::string SummaryJson(const LoggerSummary& logger) {
    JsonObject endpoints;
    if (IsTwoPipe(logger.bcdDevice)) {
        // Replies and data share one IN pipe.
        endpoints.Number("commandOut", kTwoPipeCommandOut)
            .Number("replyIn", kTwoPipeReplyIn)
            .Number("dataIn", kTwoPipeReplyIn);
    } else {
        // dataOut is a member in this layout alone, so a reader of the JSON must not expect it
        // from a two-pipe logger.
        endpoints.Number("commandOut", kFourPipeCommandOut)
            .Number("replyIn", kFourPipeReplyIn)
            .Number("dataIn", kFourPipeDataIn)
            .Number("dataOut", kFourPipeDataOut);
    }
    JsonObject object;
    object.String("port", logger.location.portPath)
        .Number("bus", logger.location.bus)
        .Number("address", logger.location.address)
        .Number("bcdDevice", logger.bcdDevice)
        .String("layout", IsTwoPipe(logger.bcdDevice) ? "two-pipe" : "four-pipe")
        .Raw("endpoints", endpoints.Text())
        .NumberOrNull("records", logger.records)
        .StringOrNull("error", logger.error);
    return object.Text();
}

}  // namespace kx470::cli
