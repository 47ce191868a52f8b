// SPDX-License-Identifier: GPL-3.0-or-later
// What a frame of the plot costs, the same drawing the window does, here into a 1920 x 1080 image
// (kx470-viewer-bench measures the window itself): the columns' extremes of a full logger from
// the min/max pyramids or by a scan, and a frame of 28 channels for a full logger, for 1,920
// records and for a zoom where columns with records and columns without alternate.
// Smooth (random-walk) and jumpy data: drawing jumpy data costs filling pixels, not segments.
// BM_RenderPlotParts splits a frame into preparing it (the columns' extremes included) and
// painting it, with and without the lines.

#include <benchmark/benchmark.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <map>

#include "plot/DecimationCache.h"
#include "plot/PixelColumns.h"
#include "render/ChannelLine.h"
#include "render/PlotPainter.h"
#include "tests/support/ColumnFixtures.h"

namespace kx470 {
namespace {

constexpr std::size_t kFullLogger = 65535;

enum DataKind { kSmooth, kJumpy };

const LogColumns& Columns(int kind, std::size_t count) {
    static std::map<std::pair<int, std::size_t>, LogColumns> made;
    auto [it, inserted] = made.try_emplace({kind, count});
    if (inserted) it->second = kind == kSmooth ? test::RandomWalkColumns(count) : test::JumpyColumns(count);
    return it->second;
}

const char* KindName(int kind) { return kind == kSmooth ? "random walk" : "jumpy"; }

// The lines of 28 channels traced alone: range(0) records in view, range(1) width, range(2)
// 0 = the columns' records scanned (a single picture), 1 = their extremes from the pyramids.
void BM_TraceLines(benchmark::State& state) {
    const LogColumns& c = Columns(kSmooth, kFullLogger);
    const plot::DecimationCache cache(c);
    const bool fromPyramids = state.range(2) != 0;
    const double shown = static_cast<double>(state.range(0));
    const plot::XMapping mapping{1000.5, 1000.5 + shown, static_cast<int>(state.range(1))};
    const plot::RecordX x(c, plot::XAxis::Record);
    const render::YMapping y(-32768.0, 32767.0, 0, 150);
    plot::LinePlan plan;  // kept from frame to frame, as a window keeps them
    std::vector<plot::StrokeSpan> spans;
    std::vector<render::StrokeRows> rows;
    render::ChannelLine line;
    for (auto _ : state) {
        plot::PlanLines(x, mapping, plan);
        for (std::size_t ch = 0; ch < kChannelCount; ++ch) {
            const render::LineGeometry g{QRect(0, 0, mapping.width(), 150), &x, mapping, 0, y, 1.0};
            render::StrokeRowsOf(c.channels[ch], fromPyramids ? &cache.pyramid(ch) : nullptr, plan, g, spans, rows);
            render::TraceChannelLine(c.channels[ch], rows, plan, g, false, line);
            benchmark::DoNotOptimize(line.strokes.data());
        }
    }
    state.SetLabel(std::to_string(state.range(0)) + " records in view, width " + std::to_string(state.range(1)) +
                   (fromPyramids ? ", pyramids" : ", scan"));
}
BENCHMARK(BM_TraceLines)->ArgsProduct({{64535, 8192}, {1920, 300}, {0, 1}})->Unit(benchmark::kMillisecond);

// The extremes of 28 channels over a view: the value axes' range. range(0) 1 = pyramid.
void BM_ValueRange(benchmark::State& state) {
    const LogColumns& c = Columns(kSmooth, kFullLogger);
    const plot::DecimationCache cache(c);
    const bool pyramid = state.range(0) != 0;
    for (auto _ : state) {
        for (std::size_t ch = 0; ch < kChannelCount; ++ch) {
            benchmark::DoNotOptimize(pyramid ? cache.pyramid(ch).Span(1000, 65000)
                                             : plot::ScanMinMax(c.channels[ch].data(), 1000, 65000));
        }
    }
    state.SetLabel(pyramid ? "pyramid" : "scan");
}
BENCHMARK(BM_ValueRange)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_BuildDecimationCache(benchmark::State& state) {
    const LogColumns& c = Columns(kSmooth, kFullLogger);
    for (auto _ : state) benchmark::DoNotOptimize(plot::DecimationCache(c));
}
BENCHMARK(BM_BuildDecimationCache)->Unit(benchmark::kMillisecond);

// All 28 channels fitted to a 1920 x 1080 image, prepared and painted: range(0) records,
// range(1) data kind.
void BM_RenderPlot(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    const LogColumns& c = Columns(kind, count);
    const plot::DecimationCache cache(c);
    const render::PlotView view = render::FitView(c, plot::XAxis::Record);
    QImage image(1920, 1080, QImage::Format_RGB32);
    render::PlotFrame frame;  // kept from frame to frame, as a viewer keeps it
    for (auto _ : state) {
        QPainter p(&image);
        render::PreparePlot(frame, image.rect(), p.font(), c, view, &cache);
        render::PaintPlot(p, frame);
    }
    state.SetLabel(std::to_string(count) + " records, " + KindName(kind));
}
BENCHMARK(BM_RenderPlot)->ArgsProduct({{1920, 65535}, {kSmooth, kJumpy}})->Unit(benchmark::kMillisecond);

// One find over a full logger, a channel of range(0) data: the next drop below the channel's
// middle value after a record (range(1) 0; the mean over 64 starting records spread over the
// file), the next drop below a value none drops below, so the whole file is searched (1), or the
// lowest and highest record of the file (2). Compare with BM_RenderPlot's full-logger frame.
void BM_Find(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const int what = static_cast<int>(state.range(1));
    const LogColumns& c = Columns(kind, kFullLogger);
    const plot::DecimationCache cache(c);
    constexpr std::size_t kChannel = 8;  // dc1 volts
    const std::vector<std::int16_t>& values = c.channels[kChannel];
    const plot::MinMaxPyramid& pyramid = cache.pyramid(kChannel);
    const plot::Extremes whole = pyramid.Query(0, values.size());
    const int lowest = values[whole.minAt];
    const int middle = (lowest + int{values[whole.maxAt]}) / 2;
    std::size_t start = 0;
    for (auto _ : state) {
        if (what == 0) {
            start = (start + values.size() / 64) % values.size();
            benchmark::DoNotOptimize(plot::NextCrossing(values, pyramid, plot::Crossing::DropBelow, middle, start));
        } else if (what == 1) {
            benchmark::DoNotOptimize(plot::NextCrossing(values, pyramid, plot::Crossing::DropBelow, lowest, 0));
        } else {
            benchmark::DoNotOptimize(pyramid.Query(0, values.size()));
        }
    }
    static const char* const kWhat[] = {"the next drop", "no drop in the file", "the file's extremes"};
    state.SetLabel(std::string(KindName(kind)) + ", " + kWhat[what]);
}
BENCHMARK(BM_Find)->ArgsProduct({{kSmooth, kJumpy}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);

// A full logger zoomed to range(0) records from record 1000, prepared and drawn into a
// 1920 x 1080 image; range(1) data kind. At 1,300 records most of the plot area's columns hold
// one record or none: strokes and polylines alternate.
void BM_RenderZoomed(benchmark::State& state) {
    const auto shown = static_cast<double>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    const LogColumns& c = Columns(kind, kFullLogger);
    const plot::DecimationCache cache(c);
    render::PlotView view = render::FitView(c, plot::XAxis::Record);
    view.x0 = 1000.0;
    view.x1 = view.x0 + shown;
    QImage image(1920, 1080, QImage::Format_RGB32);
    render::PlotFrame frame;
    for (auto _ : state) {
        QPainter p(&image);
        render::PreparePlot(frame, image.rect(), p.font(), c, view, &cache);
        render::PaintPlot(p, frame);
    }
    state.SetLabel(std::to_string(state.range(0)) + " records in view, " + KindName(kind) + ", plot area " +
                   std::to_string(frame.layout.x.width()) + " px wide");
}
BENCHMARK(BM_RenderZoomed)->ArgsProduct({{1300}, {kSmooth, kJumpy}})->Unit(benchmark::kMillisecond);

// The parts of a frame, smooth data: range(0) records, range(1) 0 = preparing it (value ranges,
// ticks, the lines traced), 1 = painting it (frame, text, legend, lines), 2 = painting only the
// frame, text and legend, no lines.
void BM_RenderPlotParts(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const int part = static_cast<int>(state.range(1));
    const LogColumns& c = Columns(kSmooth, count);
    const plot::DecimationCache cache(c);
    const render::PlotView view = render::FitView(c, plot::XAxis::Record);
    QImage image(1920, 1080, QImage::Format_RGB32);
    render::PlotFrame frame;
    {
        QPainter p(&image);
        render::PreparePlot(frame, image.rect(), p.font(), c, view, &cache);
    }
    if (part == 2) {
        for (render::ChannelLine& line : frame.lines) line.clear();
    }
    for (auto _ : state) {
        QPainter p(&image);
        if (part == 0)
            render::PreparePlot(frame, image.rect(), p.font(), c, view, &cache);
        else
            render::PaintPlot(p, frame);
    }
    const char* what[] = {", preparing (the lines traced)", ", painting", ", painting without lines"};
    state.SetLabel(std::to_string(count) + " records" + what[part]);
}
BENCHMARK(BM_RenderPlotParts)->ArgsProduct({{1920, 65535}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kx470

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
