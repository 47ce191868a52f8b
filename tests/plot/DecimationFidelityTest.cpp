// SPDX-License-Identifier: GPL-3.0-or-later
// A line through the decimated points must cover the pixels a line through every record covers,
// at any zoom, on smooth and on hostile data; a one-record spike must never disappear.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRect>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <tuple>

#include "plot/Decimate.h"
#include "tests/support/ColumnFixtures.h"
#include "tests/support/LineImages.h"

namespace kx470::test {
namespace {

enum class Data { RandomWalk, Jumpy, Spikes, FlatRuns, Alternating };

constexpr std::int16_t kSpike = 30000;

// Channel 0 holds the data; the run time counts up with gaps and repeats so the run-time axis
// has uneven spacing.
LogColumns MakeColumns(Data kind, std::size_t count) {
    LogColumns c = kind == Data::Jumpy ? JumpyColumns(count, 11) : RandomWalkColumns(count, 11);
    std::mt19937 rng(29);
    std::vector<std::int16_t>& v = c.channels[0];
    switch (kind) {
        case Data::RandomWalk:
        case Data::Jumpy: break;
        case Data::Spikes:
            // Flat, with lone records far above it: the spikes tests look for.
            std::fill(v.begin(), v.end(), std::int16_t{0});
            for (std::size_t i = 37; i < count; i += 997) v[i] = kSpike;
            break;
        case Data::FlatRuns: {
            std::int16_t level = 0;
            for (std::size_t i = 0; i < count; ++i) {
                if (rng() % 200 == 0) level = static_cast<std::int16_t>(rng());
                v[i] = level;
            }
            break;
        }
        case Data::Alternating:
            for (std::size_t i = 0; i < count; ++i) v[i] = (i % 2 == 0) ? std::int16_t{32767} : std::int16_t{-32768};
            break;
    }
    std::int32_t t = 1000;
    for (auto& r : c.runtime) {
        r = t;
        t += static_cast<std::int32_t>(rng() % 4);  // 0 repeats the previous run time
    }
    return c;
}

struct FidelityCase {
    const char* name;
    Data data;
    std::size_t count;
    plot::XAxis axis;
    // The view as fractions of the file's x span, so one case fits both axes.
    double from;
    double to;
    int width;
    bool exact;
};

const char* DataName(Data d) {
    switch (d) {
        case Data::RandomWalk: return "random walk";
        case Data::Jumpy: return "jumpy";
        case Data::Spikes: return "spikes";
        case Data::FlatRuns: return "flat runs";
        case Data::Alternating: return "alternating extremes";
    }
    return "";
}

plot::XMapping ViewOf(const FidelityCase& fc, const LogColumns& c) {
    const plot::RecordX x(c, fc.axis);
    const double lo = x.At(0);
    const double hi = x.At(c.size() - 1) + 1.0;
    return {lo + fc.from * (hi - lo), lo + fc.to * (hi - lo), fc.width};
}

class DecimationFidelity : public ::testing::TestWithParam<std::tuple<FidelityCase, render::LineStyle>> {};

TEST_P(DecimationFidelity, DrawsTheSamePixelsAsEveryRecord) {
    const FidelityCase& fc = std::get<0>(GetParam());
    const render::LineStyle style = std::get<1>(GetParam());
    const bool quick = style == render::LineStyle::Quick;
    const LogColumns c = MakeColumns(fc.data, fc.count);
    const plot::RecordX x(c, fc.axis);
    const plot::XMapping mapping = ViewOf(fc, c);
    ASSERT_TRUE(plot::RunTimeIsMonotonic(c.runtime));

    const plot::DecimatedLines scanned = plot::Decimate(c, std::bitset<kChannelCount>(1), fc.axis, mapping);
    // The cache scans all channels of a bucket together: the very same points.
    const plot::DecimationCache cache(c);
    const plot::DecimatedLines allScanned = plot::Decimate(c, std::bitset<kChannelCount>().set(), fc.axis, mapping);
    plot::DecimatedLines fromCache;
    plot::Decimate(cache, std::bitset<kChannelCount>().set(), fc.axis, mapping, fromCache);
    EXPECT_EQ(fromCache, allScanned);
    const QImage decimated = DrawDecimated(x, mapping, scanned[0], style);

    const QImage every = DrawEveryRecord(x, mapping, c.channels[0]);
    const PixelComparison diff = ComparePixels(every, decimated);
    std::printf("[ pixels   ] %s, %s%s: %d of %d inked pixels differ (%zu of %zu points kept)\n", fc.name,
                DataName(fc.data), quick ? ", quick lines" : "", diff.differing, diff.referenceInk, scanned[0].size(),
                fc.count);
    EXPECT_EQ(diff.stray, 0) << "a differing pixel more than one pixel away from the other drawing";
    // Zoomed in, with few records a column, nothing may differ, nor where every column is inked
    // from top to bottom. Elsewhere the line through every record takes many sub-pixel steps,
    // and which of them ink a pixel depends on the path, not only on the extremes. That holds
    // for spikes in full views too: dense columns are written as vertical runs of pixels, and
    // the rows of the step into a spike's column may split between it and the column before a
    // little differently from the rasterizer's; within one pixel, and every spike stays visible.
    // Quick lines move steps between dense columns by design; only the one-pixel bound holds.
    if (fc.exact && !quick) {
        EXPECT_EQ(diff.differing, 0);
    }

    if (fc.data == Data::Spikes) {
        const render::YMapping y = FullRangeY();
        const int row = static_cast<int>(std::floor(y.ToPixel(kSpike)));
        for (std::size_t i = 37; i < fc.count; i += 997) {
            const double px = mapping.ToPixel(x.At(i));
            if (px < 0 || px >= fc.width) continue;
            const int column = static_cast<int>(std::floor(px));
            EXPECT_TRUE(Inked(decimated, column, row)) << "spike at record " << i << " lost in column " << column;
            EXPECT_TRUE(Inked(every, column, row)) << "spike at record " << i;
        }
    }
}

constexpr plot::XAxis kRec = plot::XAxis::Record;
constexpr plot::XAxis kRun = plot::XAxis::RunTime;

// name, data, records, axis, view from, view to (fractions of the span), pixel width, exact
const FidelityCase kCases[] = {
    {"full logger into 300 px", Data::RandomWalk, 65535, kRec, 0.0, 1.0, 300, false},
    {"full logger into 300 px", Data::Jumpy, 65535, kRec, 0.0, 1.0, 300, false},
    {"full logger into 300 px", Data::Spikes, 65535, kRec, 0.0, 1.0, 300, false},
    {"full logger into 1920 px", Data::RandomWalk, 65535, kRec, 0.0, 1.0, 1920, false},
    {"full logger into 1920 px", Data::FlatRuns, 65535, kRec, 0.0, 1.0, 1920, false},
    {"full logger into 1920 px", Data::Alternating, 65535, kRec, 0.0, 1.0, 1920, true},
    {"full logger into 1920 px", Data::Spikes, 65535, kRec, 0.0, 1.0, 1920, false},
    {"fractional window", Data::RandomWalk, 5000, kRec, 0.1234567, 0.8765432, 731, false},
    {"fractional window", Data::Jumpy, 5000, kRec, 0.1234567, 0.8765432, 731, false},
    {"fractional window", Data::Spikes, 5000, kRec, 0.1234567, 0.8765432, 731, true},
    {"fractional window", Data::Alternating, 5000, kRec, 0.1234567, 0.8765432, 731, true},
    {"10 records over 1000 px", Data::RandomWalk, 1000, kRec, 0.5003, 0.5103, 1000, true},
    {"10 records over 1000 px", Data::Jumpy, 1000, kRec, 0.5003, 0.5103, 1000, true},
    {"10 records over 1000 px", Data::Spikes, 1000, kRec, 0.031, 0.041, 1000, true},
    {"about 1.5 records a pixel", Data::Jumpy, 3000, kRec, 0.0, 1.0, 1999, true},
    {"about 1.5 records a pixel", Data::FlatRuns, 3000, kRec, 0.0, 1.0, 1999, true},
    {"run time, full", Data::RandomWalk, 20000, kRun, 0.0, 1.0, 640, false},
    {"run time, full", Data::Spikes, 20000, kRun, 0.0, 1.0, 640, false},
    {"run time, zoomed", Data::Jumpy, 20000, kRun, 0.4, 0.42, 800, true},
    {"run time, zoomed", Data::FlatRuns, 20000, kRun, 0.4, 0.42, 800, true},
};

INSTANTIATE_TEST_SUITE_P(Views, DecimationFidelity,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(render::LineStyle::Faithful, render::LineStyle::Quick)),
                         [](const auto& info) {
                             const bool quick = std::get<1>(info.param) == render::LineStyle::Quick;
                             return "case" + std::to_string(info.index) + (quick ? "_quick" : "");
                         });

// A pane inside a larger image, its edges off the image's 16-pixel column tiles, and values
// beyond the pane's range above and below: the decimated line written into the image stays in
// the pane, as the painter's clipped line does, and reaches its edges.
TEST(DecimationFidelity, StaysInsideItsPane) {
    struct Case {
        Data data;
        double from;  // the view as fractions of the records
        double to;
    };
    const QRect area(37, 23, 901, 150);
    const render::YMapping y(-16000.0, 16000.0, area.top(), area.height());
    for (const Case k : {Case{Data::Jumpy, 0.0, 1.0}, Case{Data::Jumpy, 0.1234567, 0.8765432},
                         Case{Data::RandomWalk, 0.0, 1.0}, Case{Data::Spikes, 0.0, 1.0}}) {
        SCOPED_TRACE(DataName(k.data));
        const LogColumns c = MakeColumns(k.data, 65535);
        const plot::RecordX x(c, kRec);
        const double span = static_cast<double>(c.size());
        const plot::XMapping mapping(k.from * span, k.to * span, area.width());
        const plot::DecimatedLines lines = plot::Decimate(c, std::bitset<kChannelCount>(1), kRec, mapping);
        QImage image(1000, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            render::DrawDecimatedLine(p, {area, &x, mapping, area.left(), y, 1.0}, lines[0], Qt::black);
        }

        int outside = 0;
        for (int row = 0; row < image.height(); ++row) {
            for (int column = 0; column < image.width(); ++column) {
                outside += !area.contains(column, row) && Inked(image, column, row);
            }
        }
        EXPECT_EQ(outside, 0) << "pixels written outside the pane";
        if (k.data == Data::Jumpy) {
            // Every column spans values beyond the pane both ways: all of the pane's columns are
            // inked in its top and its bottom row, the first and the last included.
            int missing = 0;
            for (int column = area.left(); column <= area.right(); ++column) {
                missing += !Inked(image, column, area.top()) + !Inked(image, column, area.bottom());
            }
            EXPECT_EQ(missing, 0) << "pixels missing in the pane's top and bottom rows";
        }
        if (k.data == Data::Spikes) {
            // A spike above the pane's range reaches its top row.
            for (std::size_t i = 37; i < c.size(); i += 997) {
                const int column = area.left() + static_cast<int>(std::floor(mapping.ToPixel(x.At(i))));
                EXPECT_TRUE(Inked(image, column, area.top())) << "spike at record " << i;
            }
        }
    }
}

}  // namespace
}  // namespace kx470::test
