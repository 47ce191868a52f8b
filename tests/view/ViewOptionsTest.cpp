// SPDX-License-Identifier: GPL-3.0-or-later
// kx470-view's command line: what is accepted, what is refused, and channel lists.

#include <gtest/gtest.h>

#include <vector>

#include "view/ViewOptions.h"

namespace kx470::view {
namespace {

ParsedOptions Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "kx470-view");
    return ParseViewOptions(static_cast<int>(args.size()), args.data());
}

TEST(ViewOptions, RenderRequestsAndTheirDefaults) {
    const ParsedOptions plain = Parse({"--render", "out.png", "log.csv"});
    ASSERT_TRUE(plain.error.empty()) << plain.error;
    ASSERT_TRUE(plain.options.render.has_value());
    EXPECT_EQ(plain.options.render->output, "out.png");
    EXPECT_EQ(plain.options.render->input, "log.csv");
    EXPECT_EQ(plain.options.render->width, 1920);
    EXPECT_EQ(plain.options.render->height, 1080);
    EXPECT_TRUE(plain.options.render->channels.all());
    EXPECT_EQ(plain.options.render->axis, plot::XAxis::Record);

    const ParsedOptions full = Parse(
        {"log.csv", "--x", "runtime", "--size", "640x480", "--channels", "dc1-volts,AC1-RPM,2", "--render", "OUT.SVG"});
    ASSERT_TRUE(full.error.empty()) << full.error;
    EXPECT_EQ(full.options.render->width, 640);
    EXPECT_EQ(full.options.render->height, 480);
    EXPECT_EQ(full.options.render->axis, plot::XAxis::RunTime);
    EXPECT_EQ(full.options.render->channels, render::ChannelSet().set(8).set(4).set(0));
}

TEST(ViewOptions, WithoutRenderTheWindowOpensAtMostOneFile) {
    for (const auto& [args, file] :
         std::vector<std::pair<std::vector<const char*>, std::string>>{{{}, ""}, {{"log.csv"}, "log.csv"}}) {
        const ParsedOptions r = Parse(args);
        EXPECT_TRUE(r.error.empty()) << r.error;
        EXPECT_FALSE(r.options.render.has_value());
        EXPECT_EQ(r.options.file, file);
    }
}

TEST(ViewOptions, RefusesWhatItCannotDo) {
    const std::vector<std::vector<const char*>> refused = {
        {"a.csv", "b.csv"},                // the window opens one file
        {"--size", "800x600", "log.csv"},  // picture options need --render
        {"--x", "runtime"},
        {"--render", "out.png"},  // no file
        {"--render", "out.png", "a.csv", "b.csv"},
        {"--render", "out.jpg", "log.csv"},
        {"--render"},
        {"--render", "out.png", "--size", "100", "log.csv"},
        {"--render", "out.png", "--size", "10x10", "log.csv"},
        {"--render", "out.png", "--size", "800x600x3", "log.csv"},
        {"--render", "out.png", "--x", "time", "log.csv"},
        {"--render", "out.png", "--channels", "dc11-volts", "log.csv"},
        {"--render", "out.png", "--channels", "1", "log.csv"},  // column 1 is the run time
        {"--render", "out.png", "--channels", "30", "log.csv"},
        {"--render", "out.png", "--channels", "dc1-volts,", "log.csv"},
        {"--render", "out.png", "--frobnicate", "log.csv"},
    };
    for (const auto& args : refused) {
        const ParsedOptions r = Parse(args);
        std::string line;
        for (const char* a : args) line += std::string(a) + " ";
        EXPECT_FALSE(r.error.empty()) << line;
        EXPECT_FALSE(r.options.render.has_value()) << line;
    }
}

TEST(ViewOptions, ChannelListsTakeNamesAndColumnNumbers) {
    struct Case {
        const char* list;
        std::vector<std::size_t> channels;
    };
    const Case cases[] = {
        {"temperature", {0}},
        {"battery,29", {1, 27}},
        {"ac2-amps,ac2-rpm,dc10-volts", {6, 7, 26}},
        {"Dc1-Amps,10", {9, 8}},
        {"3,3", {1}},  // column 3 is the battery
    };
    for (const Case& c : cases) {
        std::string bad;
        const auto set = ParseChannelList(c.list, bad);
        ASSERT_TRUE(set.has_value()) << c.list << ": " << bad;
        render::ChannelSet want;
        for (const std::size_t ch : c.channels) want.set(ch);
        EXPECT_EQ(*set, want) << c.list;
    }
    std::string bad;
    EXPECT_FALSE(ParseChannelList("dc1-volts,dc1 volts x", bad).has_value());
    EXPECT_EQ(bad, "dc1 volts x");
}

}  // namespace
}  // namespace kx470::view
