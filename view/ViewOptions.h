// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line of kx470-view:
//   kx470-view [FILE.csv]                 opens the viewer window
//   kx470-view --render OUT.png|OUT.svg [--size WxH] [--channels LIST] [--x record|runtime] FILE.csv

#include <optional>
#include <string>

#include "render/PlotLayout.h"

namespace kx470::view {

struct RenderRequest {
    std::string output;  // .png or .svg
    int width = 1920;
    int height = 1080;
    render::ChannelSet channels = render::ChannelSet().set();
    plot::XAxis axis = plot::XAxis::Record;
    std::string input;
};

struct ViewOptions {
    bool help = false;
    bool version = false;
    std::optional<RenderRequest> render;  // set when --render was given
    std::string file;                     // without --render: the file the window opens, if any
};

// The options, or an error message for the user (print it with the usage).
struct ParsedOptions {
    ViewOptions options;
    std::string error;
};
ParsedOptions ParseViewOptions(int argc, const char* const* argv);

// A --channels list: comma-separated channel names with "-" for the space ("dc1-volts",
// "ac2-rpm", "temperature", any case) or the channels' 1-based column numbers in the file
// (2 = temperature ... 29 = dc10 amps). Empty on error, with the offending item in bad.
std::optional<render::ChannelSet> ParseChannelList(const std::string& list, std::string& bad);

extern const char kUsage[];

}  // namespace kx470::view
