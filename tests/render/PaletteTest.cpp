// SPDX-License-Identifier: GPL-3.0-or-later
// The channel palettes against colour vision deficiency and contrast: in every pane, two lines
// differ by their dash pattern or by a CIEDE2000 difference of 10 or more in normal vision and in
// simulated protan, deutan and tritan vision; every line stands at 3:1 or more against the
// background of each theme. First the colour science itself, against published data.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "render/ChannelStyle.h"
#include "render/LimitMarks.h"
#include "render/Theme.h"
#include "tests/support/ColourScience.h"

namespace kx470::render {
namespace {

using test::Vision;

// Sharma, Wu and Dalal (2005), table 1: pairs of CIELAB colours and their CIEDE2000 difference.
// Hue angles on either side of 0 and 180 degrees, achromatic colours and the rotation term near
// 275 degrees are where implementations go wrong.
struct SharmaPair {
    test::Lab p;
    test::Lab q;
    double deltaE;
};
const SharmaPair kSharma[] = {
    {{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
    {{50.0, 3.1571, -77.2803}, {50.0, 0.0, -82.7485}, 2.8615},
    {{50.0, -1.3802, -84.2814}, {50.0, 0.0, -82.7485}, 1.0000},
    {{50.0, 0.0, 0.0}, {50.0, -1.0, 2.0}, 2.3669},
    {{50.0, 2.49, -0.001}, {50.0, -2.49, 0.0009}, 7.1792},
    {{50.0, 2.49, -0.001}, {50.0, -2.49, 0.0011}, 7.2195},
    {{50.0, -0.001, 2.49}, {50.0, 0.0009, -2.49}, 4.8045},
    {{50.0, -0.001, 2.49}, {50.0, 0.0011, -2.49}, 4.7461},
    {{50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
    {{50.0, 2.5, 0.0}, {61.0, -5.0, 29.0}, 22.8977},
    {{50.0, 2.5, 0.0}, {56.0, -27.0, -3.0}, 31.9030},
    {{50.0, 2.5, 0.0}, {58.0, 24.0, 15.0}, 19.4535},
    {{50.0, 2.5, 0.0}, {50.0, 3.1736, 0.5854}, 1.0000},
    {{50.0, 2.5, 0.0}, {50.0, 3.2972, 0.0}, 1.0000},
    {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
    {{63.0109, -31.0961, -5.8663}, {62.8187, -29.7946, -4.0864}, 1.2630},
    {{61.2901, 3.7196, -5.3901}, {61.4292, 2.2480, -4.9620}, 1.8731},
    {{35.0831, -44.1164, 3.7933}, {35.0232, -40.0716, 1.5901}, 1.8645},
    {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
    {{36.4612, 47.8580, 18.3852}, {36.2715, 50.5065, 21.2231}, 1.4146},
    {{90.8027, -2.0831, 1.4410}, {91.1528, -1.6435, 0.0447}, 1.4441},
    {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
    {{6.7747, -0.2908, -2.4247}, {5.8714, -0.0985, -2.2286}, 0.6377},
    {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
};

TEST(ColourScience, Ciede2000MatchesSharmaWuAndDalal) {
    for (const SharmaPair& s : kSharma) {
        SCOPED_TRACE(testing::Message() << "L " << s.p.l << " a " << s.p.a << " b " << s.p.b << " against L " << s.q.l
                                        << " a " << s.q.a << " b " << s.q.b);
        EXPECT_NEAR(test::DeltaE2000(s.p, s.q), s.deltaE, 0.00005);
        EXPECT_NEAR(test::DeltaE2000(s.q, s.p), s.deltaE, 0.00005) << "the difference is symmetric";
    }
}

TEST(ColourScience, SimulationKeepsGreysAndMergesTheColoursEachDeficiencyConfuses) {
    // The model's matrices keep white, black and greys: their rows sum to one.
    for (const Vision v : test::kVisions) {
        for (const std::uint32_t grey : {0x000000u, 0x777777u, 0xffffffu}) {
            const test::Rgb in = test::Linear(grey);
            const test::Rgb out = test::Simulate(grey, v);
            for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(out[i], in[i], 0.002) << test::VisionName(v);
        }
    }
    struct Confused {
        std::uint32_t p;
        std::uint32_t q;
        Vision vision;
    };
    const Confused cases[] = {
        {0x2ca02c, 0xff7f0e, Vision::Protan},  // green and orange
        {0xd62728, 0x2ca02c, Vision::Deutan},  // red and green
        {0xff0080, 0xff4040, Vision::Tritan},  // rose and red
    };
    for (const Confused& k : cases) {
        SCOPED_TRACE(test::VisionName(k.vision));
        EXPECT_GT(test::SeenDifference(k.p, k.q, Vision::Normal), 15.0);
        EXPECT_LT(test::SeenDifference(k.p, k.q, k.vision), 5.0);
    }
}

TEST(ColourScience, WcagContrast) {
    struct Case {
        std::uint32_t p;
        std::uint32_t q;
        double contrast;
    };
    // Black on white is 21:1 by definition; the greys are the ones WCAG's own examples pass
    // at 4.5:1 and 3:1 on white.
    for (const Case k : {Case{0x000000, 0xffffff, 21.0}, Case{0xffffff, 0xffffff, 1.0}, Case{0x767676, 0xffffff, 4.54},
                         Case{0x949494, 0xffffff, 3.03}}) {
        EXPECT_NEAR(test::Contrast(k.p, k.q), k.contrast, 0.01);
        EXPECT_NEAR(test::Contrast(k.q, k.p), k.contrast, 0.01);
    }
}

std::uint32_t Rgb(const QColor& c) { return c.rgb() & 0xffffffu; }

const char* ThemeName(Theme t) { return t == Theme::Dark ? "dark" : "light"; }

// The check the palettes are chosen by; it prints the closest pair of each pane and vision.
TEST(Palette, EveryPairInAPaneIsToldApartByColourOrDash) {
    constexpr double kDistinct = 10.0;
    for (const Theme theme : {Theme::Light, Theme::Dark}) {
        for (const PaneKind pane : kPaneKinds) {
            std::vector<std::size_t> channels;
            for (std::size_t c = 0; c < kChannelCount; ++c) {
                if (PaneOf(c) == pane) channels.push_back(c);
            }
            std::printf("[ palette  ] %s, %s:", ThemeName(theme), PaneTitle(pane).toStdString().c_str());
            for (const Vision v : test::kVisions) {
                double closest = 1e9;  // among pairs of the same dash pattern
                for (std::size_t i = 0; i < channels.size(); ++i) {
                    for (std::size_t k = i + 1; k < channels.size(); ++k) {
                        const std::size_t a = channels[i];
                        const std::size_t b = channels[k];
                        if (ChannelDash(a) != ChannelDash(b)) continue;
                        const double d =
                            test::SeenDifference(Rgb(ChannelColor(a, theme)), Rgb(ChannelColor(b, theme)), v);
                        closest = std::min(closest, d);
                        EXPECT_GE(d, kDistinct) << ThemeName(theme) << ", " << test::VisionName(v) << ": "
                                                << kChannels[a].name << " and " << kChannels[b].name;
                    }
                }
                if (closest < 1e9)
                    std::printf(" %s %.1f", test::VisionName(v), closest);
                else
                    std::printf(" %s -", test::VisionName(v));
            }
            std::printf("\n");
        }
    }
}

TEST(Palette, LinesAndTextStandOutFromTheBackground) {
    for (const Theme theme : {Theme::Light, Theme::Dark}) {
        SCOPED_TRACE(ThemeName(theme));
        const PlotColors colors = ColorsFor(theme);
        const std::uint32_t background = Rgb(colors.background);
        double lowest = 1e9;
        for (std::size_t c = 0; c < kChannelCount; ++c) {
            const double contrast = test::Contrast(Rgb(ChannelColor(c, theme)), background);
            lowest = std::min(lowest, contrast);
            EXPECT_GE(contrast, 3.0) << kChannels[c].name;
        }
        std::printf("[ palette  ] %s: lowest line contrast %.2f:1, text %.2f:1\n", ThemeName(theme), lowest,
                    test::Contrast(Rgb(colors.text), background));
        EXPECT_GE(test::Contrast(Rgb(colors.text), background), 7.0) << "text";
        EXPECT_GE(test::Contrast(Rgb(colors.frame), background), 3.0) << "the panes' frames";
    }
}

// Records outside a limit are shaded under the lines: every line keeps 3:1 on the shade too.
TEST(Palette, LinesStandOutFromTheShadeOfRecordsOutsideALimit) {
    for (const Theme theme : {Theme::Light, Theme::Dark}) {
        SCOPED_TRACE(ThemeName(theme));
        const std::uint32_t shade = Rgb(LimitShadeColor(theme));
        EXPECT_NE(shade, Rgb(ColorsFor(theme).background));
        for (std::size_t c = 0; c < measure::kAllChannelCount; ++c)
            EXPECT_GE(test::Contrast(Rgb(ChannelColor(c, theme)), shade), 3.0) << measure::ChannelOf(c).name;
        EXPECT_GE(test::Contrast(Rgb(ColorsFor(theme).text), shade), 7.0) << "text";
    }
}

// The ten-and-twenty colours the plot had before fail the check: the check can fail.
TEST(Palette, TheCheckRejectsAPaletteThatLooksFineToNormalVision) {
    const std::uint32_t blue = 0x1f77b4;
    const std::uint32_t purple = 0x756bb1;
    EXPECT_GE(test::SeenDifference(blue, purple, Vision::Normal), 7.0);
    EXPECT_LT(test::SeenDifference(blue, purple, Vision::Protan), 2.0);
}

TEST(Palette, AnInputKeepsItsLookInEveryPane) {
    // ac1's volts, amps and speed; dcN's volts and amps: one colour and dash for one input.
    for (const Theme theme : {Theme::Light, Theme::Dark}) {
        for (std::size_t a = 0; a < kChannelCount; ++a) {
            for (std::size_t b = a + 1; b < kChannelCount; ++b) {
                if (InputName(a) != InputName(b)) continue;
                EXPECT_EQ(ChannelColor(a, theme), ChannelColor(b, theme))
                    << kChannels[a].name << ", " << kChannels[b].name;
                EXPECT_EQ(ChannelDash(a), ChannelDash(b)) << kChannels[a].name << ", " << kChannels[b].name;
            }
        }
    }
}

TEST(Palette, AWindowsPaletteChoosesTheTheme) {
    struct Case {
        QColor window;
        Theme theme;
    };
    for (const Case& k : {Case{QColor(0xef, 0xef, 0xef), Theme::Light}, Case{QColor(Qt::white), Theme::Light},
                          Case{QColor(0x35, 0x35, 0x35), Theme::Dark}, Case{QColor(Qt::black), Theme::Dark}}) {
        EXPECT_EQ(ThemeForWindowColor(k.window), k.theme) << k.window.name().toStdString();
    }
}

}  // namespace
}  // namespace kx470::render
