// SPDX-License-Identifier: GPL-3.0-or-later
// What people see of the records, on the pixels they see: the viewer's plot widget grabbed as
// the window shows it, and the pictures of kx470-view --render. In every pixel column, each
// line's ink covers the line's range there (its records' values and the straight line to the
// last record before the column and the first after it, cut at the column's edges) with no
// gap, and there is no ink beyond that range and one pixel. Ink is a pixel at least half of the
// way from the background to the line's colour. Dashed lines are checked with their dashes
// turned off (the window's view) or not at all (a picture, which cannot turn them off).
//
// Precisely: in each column where the line passes, its ink is one run of rows, and every row
// the range touches has ink within a pixel; every pixel of ink lies within a pixel of a row the
// range of its column touches.
//
// And the window draws what the pictures draw: at a device pixel ratio of 1 the grabbed widget
// and --render at the widget's size are the same pixels, byte for byte.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "logfile/ColumnRecords.h"
#include "plot/DecimationCache.h"
#include "plot/RecordX.h"
#include "render/ChannelStyle.h"
#include "render/PlotPainter.h"
#include "render/Theme.h"
#include "sim/VirtualLogger.h"
#include "tests/support/DarkPalette.h"
#include "tests/support/RecordColumns.h"
#include "tests/support/RunCommand.h"
#include "tests/support/ScratchDir.h"
#include "viewer/PlotWidget.h"
#include "viewer/ViewerWindow.h"

namespace kx470::test {
namespace {

constexpr std::size_t kFullLogger = 65535;
constexpr std::size_t kAc1Volts = 2;
constexpr std::size_t kTemperature = 0;
constexpr std::size_t kDc6Volts = 18;  // dashed where records lie apart
constexpr std::size_t kAc1Amps = 3;

// One channel a pane, so that no other line's pixels stand in a line's range.
const render::ChannelSet kShown = render::ChannelSet().set(kAc1Volts).set(kDc6Volts).set(kAc1Amps).set(kTemperature);

enum class Shape { FlatRuns, Spikes, Dropout, RandomWalk, Jumpy, FirstAndLast };

// Records where each shown channel takes a shape, the run time counting up unevenly as the
// logger's does (the virtual logger's), or starting again half way.
LogColumns MakeColumns(Shape shape, std::size_t count, bool runTimeBackwards = false) {
    LogColumns c = ColumnsOf(VirtualLogger::GenerateRecords(static_cast<int>(count)));
    if (runTimeBackwards) {
        for (std::size_t i = count / 2; i < count; ++i) c.runtime[i] -= c.runtime[count / 2] - c.runtime[0] + 5;
    }
    std::mt19937 rng(static_cast<std::uint32_t>(count) + static_cast<std::uint32_t>(shape));
    for (std::size_t ch = 0; ch < kChannelCount; ++ch) {
        std::vector<std::int16_t>& v = c.channels[ch];
        const int base = 1000 + 300 * static_cast<int>(ch);
        int level = base;
        for (std::size_t i = 0; i < count; ++i) {
            switch (shape) {
                case Shape::FlatRuns:
                    if (rng() % 300 == 0) level = base + static_cast<int>(rng() % 2001) - 1000;
                    break;
                case Shape::RandomWalk:
                    level = std::clamp(level + static_cast<int>(rng() % 41) - 20, -30000, 30000);
                    break;
                case Shape::Jumpy: level = base + static_cast<int>(rng() % 4001) - 2000; break;
                case Shape::Spikes:
                case Shape::Dropout:
                case Shape::FirstAndLast: level = base + static_cast<int>(i % 7); break;
            }
            v[i] = static_cast<std::int16_t>(level);
        }
    }
    return c;
}

// The records the visibility check looks for: one-record spikes up and down, a dropout of
// three records to zero, or the first and the last record far from the rest.
std::vector<std::size_t> Marked(Shape shape, std::size_t count) {
    std::vector<std::size_t> marked;
    if (shape == Shape::Spikes) {
        for (std::size_t i = 1234; i < count; i += 9973) marked.push_back(i);
    } else if (shape == Shape::Dropout) {
        for (std::size_t i = 30000; i < 30003; ++i) marked.push_back(i);
    } else if (shape == Shape::FirstAndLast) {
        marked = {0, count - 1};
    }
    return marked;
}

void MarkRecords(LogColumns& c, Shape shape) {
    const std::vector<std::size_t> marked = Marked(shape, c.size());
    for (std::size_t k = 0; k < marked.size(); ++k) {
        for (auto& v : c.channels) {
            if (shape == Shape::Dropout) {
                v[marked[k]] = 0;
            } else {
                v[marked[k]] = static_cast<std::int16_t>(v[marked[k]] + (k % 2 == 0 ? 3000 : -3000));
            }
        }
    }
}

struct FidelityCase {
    const char* name;
    Shape shape;
    std::size_t records;
    bool runTimeBackwards;
    render::Theme theme;
};

void PrintTo(const FidelityCase& k, std::ostream* os) { *os << k.name; }

const FidelityCase kCases[] = {
    {"flat runs", Shape::FlatRuns, kFullLogger, false, render::Theme::Light},
    {"one-record spikes up and down", Shape::Spikes, kFullLogger, false, render::Theme::Light},
    {"a dropout of three records", Shape::Dropout, kFullLogger, false, render::Theme::Light},
    {"a random walk", Shape::RandomWalk, kFullLogger, false, render::Theme::Light},
    {"fewer records than columns", Shape::Jumpy, 300, false, render::Theme::Light},
    {"about one record a column", Shape::Jumpy, 1900, false, render::Theme::Light},
    {"the run time going backwards, by record", Shape::RandomWalk, 20000, true, render::Theme::Light},
    {"the first and the last record", Shape::FirstAndLast, 5000, false, render::Theme::Light},
    {"one record", Shape::RandomWalk, 1, false, render::Theme::Light},
    {"a dark theme", Shape::Jumpy, kFullLogger, false, render::Theme::Dark},
};

// How far a pixel lies from the background towards the line's colour (1 is the colour).
double Alpha(QRgb pixel, const QColor& line, const QColor& background) {
    const double d[] = {double(qRed(pixel) - background.red()), double(qGreen(pixel) - background.green()),
                        double(qBlue(pixel) - background.blue())};
    const double l[] = {double(line.red() - background.red()), double(line.green() - background.green()),
                        double(line.blue() - background.blue())};
    return (d[0] * l[0] + d[1] * l[1] + d[2] * l[2]) / (l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
}

struct Range {
    double lo = std::numeric_limits<double>::infinity();  // pixel positions, top to bottom
    double hi = -std::numeric_limits<double>::infinity();
    bool Empty() const { return lo > hi; }
    void Add(double y) {
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
};

// Each device column's range of the line through every record, by walking its steps.
std::vector<Range> LineRanges(const LogColumns& c, std::size_t channel, const render::PlotLayout& l,
                              const render::Pane& pane) {
    const plot::RecordX x(c, l.axis);
    const int width = l.deviceX.width();
    std::vector<Range> ranges(static_cast<std::size_t>(width));
    const auto px = [&](std::size_t r) { return l.deviceX.ToPixel(x.At(r)); };
    const auto py = [&](double value) { return pane.deviceY.ToPixel(value * render::DisplayScale(channel)); };
    const std::vector<std::int16_t>& v = c.channels[channel];
    const std::size_t first = x.FirstAtOrAfter(l.deviceX.x0());
    const std::size_t from = first > 0 ? first - 1 : 0;
    const std::size_t to = std::min(c.size(), x.FirstAtOrAfter(l.deviceX.x1(), first) + 1);
    for (std::size_t i = from; i < to; ++i) {
        const double column = std::floor(px(i));
        if (column >= 0 && column < width) ranges[static_cast<std::size_t>(column)].Add(py(v[i]));
        if (i + 1 == to) break;
        const double a = px(i);
        const double b = px(i + 1);
        const auto y = [&](double at) { return py(b > a ? v[i] + (v[i + 1] - v[i]) * (at - a) / (b - a) : v[i]); };
        for (double col = std::max(0.0, std::floor(a)); col <= std::floor(b) && col < width; ++col) {
            Range& r = ranges[static_cast<std::size_t>(col)];
            r.Add(y(std::max(a, col)));
            r.Add(y(std::min(b, col + 1)));
        }
    }
    return ranges;
}

// Where a line's ink breaks the criterion; an empty text when it holds. Within a pixel means
// in the eight pixels around too: where a steep line crosses from one column into the next, a
// 64th of a pixel decides in which of the two a row's pixel lands.
std::string CheckLine(const QImage& image, const render::PlotLayout& l, const render::Pane& pane, const LogColumns& c,
                      std::size_t channel, render::Theme theme) {
    const QColor ink = render::ChannelColor(channel, theme);
    const QColor background = render::ColorsFor(theme).background;
    const std::vector<Range> ranges = LineRanges(c, channel, l, pane);
    const QRect& area = pane.deviceArea;
    const int width = static_cast<int>(ranges.size());
    std::vector<char> inked(static_cast<std::size_t>(width) * area.height());
    const auto at = [&](int column, int row) -> char& {
        return inked[static_cast<std::size_t>(column) * area.height() + (row - area.top())];
    };
    for (int column = 0; column < width; ++column) {
        for (int row = area.top(); row <= area.bottom(); ++row)
            at(column, row) = Alpha(image.pixel(area.left() + column, row), ink, background) >= 0.5;
    }
    const auto inkNear = [&](int column, int row) {
        for (int dc = -1; dc <= 1; ++dc) {
            for (int dr = -1; dr <= 1; ++dr) {
                const int cc = column + dc;
                const int rr = row + dr;
                if (cc >= 0 && cc < width && rr >= area.top() && rr <= area.bottom() && at(cc, rr)) return true;
            }
        }
        return false;
    };
    const auto rangeNear = [&](int column, int row) {
        for (int cc = std::max(0, column - 1); cc <= std::min(width - 1, column + 1); ++cc) {
            const Range& r = ranges[static_cast<std::size_t>(cc)];
            if (!r.Empty() && row >= std::floor(r.lo) - 1 && row <= std::floor(r.hi) + 1) return true;
        }
        return false;
    };
    int faults = 0;
    std::string first;
    for (int column = 0; column < width; ++column) {
        const Range& r = ranges[static_cast<std::size_t>(column)];
        const auto fault = [&](const std::string& what) {
            if (faults++ > 0) return;
            first = "column " + std::to_string(column) + ": " + what + "; the range " + std::to_string(r.lo) + " to " +
                    std::to_string(r.hi) + ", inked:";
            for (int row = area.top(); row <= area.bottom(); ++row) {
                if (at(column, row)) first += " " + std::to_string(row);
            }
        };
        std::vector<int> rows;
        for (int row = area.top(); row <= area.bottom(); ++row) {
            if (!at(column, row)) continue;
            rows.push_back(row);
            if (!rangeNear(column, row)) fault("ink in row " + std::to_string(row) + " beyond the range");
        }
        if (r.Empty() || r.hi < area.top() || r.lo >= area.bottom() + 1) continue;
        if (rows.empty()) {
            fault("nothing inked where the line passes");
            continue;
        }
        for (std::size_t i = 1; i < rows.size(); ++i) {
            if (rows[i] != rows[i - 1] + 1) fault("a gap at row " + std::to_string(rows[i - 1] + 1));
        }
        const int top = std::max(area.top(), static_cast<int>(std::floor(r.lo)));
        const int bottom = std::min(area.bottom(), static_cast<int>(std::floor(r.hi)));
        for (int row = top; row <= bottom; ++row) {
            if (!inkNear(column, row)) fault("row " + std::to_string(row) + " of the range not inked");
        }
    }
    if (faults == 0) return {};
    return std::to_string(faults) + " faults, the first in " + first;
}

// The marked records stand out in the full view: each one's column is inked within a pixel of
// its row.
std::string CheckMarked(const QImage& image, const render::PlotLayout& l, const render::Pane& pane, const LogColumns& c,
                        std::size_t channel, render::Theme theme, const std::vector<std::size_t>& marked) {
    const plot::RecordX x(c, l.axis);
    const QColor ink = render::ChannelColor(channel, theme);
    const QColor background = render::ColorsFor(theme).background;
    for (const std::size_t r : marked) {
        const int column = pane.deviceArea.left() + static_cast<int>(std::floor(l.deviceX.ToPixel(x.At(r))));
        const int row =
            static_cast<int>(std::floor(pane.deviceY.ToPixel(c.channels[channel][r] * render::DisplayScale(channel))));
        bool seen = false;
        for (int y = std::max(row - 1, pane.deviceArea.top()); y <= std::min(row + 1, pane.deviceArea.bottom()); ++y)
            seen |= Alpha(image.pixel(column, y), ink, background) >= 0.5;
        if (!seen) return "record " + std::to_string(r) + " not seen in column " + std::to_string(column);
    }
    return {};
}

// Every shown channel of a drawn frame against the criterion; dashed ones only where they are
// drawn solid or may be checked with their dashes off.
void CheckFrame(const QImage& image, const render::PlotFrame& frame, const LogColumns& c, const FidelityCase& k,
                bool dashesOff) {
    ASSERT_FALSE(frame.layout.panes.empty());
    for (const render::Pane& pane : frame.layout.panes) {
        for (const std::size_t channel : pane.channels) {
            SCOPED_TRACE(std::string(kChannels[channel].name));
            if (frame.dashes && render::ChannelDash(channel) == render::LineDash::Dashed && !dashesOff) continue;
            EXPECT_EQ(CheckLine(image, frame.layout, pane, c, channel, k.theme), "");
            if (k.records == kFullLogger) {
                EXPECT_EQ(CheckMarked(image, frame.layout, pane, c, channel, k.theme, Marked(k.shape, k.records)), "");
            }
        }
    }
}

// The columns in a file, for kx470-view.
std::string WriteFile(const ScratchDir& dir, const LogColumns& c, const char* name) {
    const std::string path = (dir.path() / name).string();
    WriteCsvRange(path, c, 0, c.size());
    return path;
}

// The channels as --channels takes them: their columns in the file.
// The file's columns by number, the power channels by name.
std::string ChannelList(const render::ChannelSet& shown) {
    std::string list;
    for (std::size_t ch = 0; ch < measure::kAllChannelCount; ++ch) {
        if (!shown.test(ch)) continue;
        if (!list.empty()) list += ',';
        list += ch < kChannelCount ? std::to_string(ch + 2) : measure::OptionName(ch);
    }
    return list;
}

// kx470-view --render of the file at a size, run time axis, as a user runs it.
QImage Render(const std::string& file, QSize size, const render::ChannelSet& shown, render::Theme theme,
              const ScratchDir& dir) {
    const std::string out = (dir.path() / "picture.png").string();
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u QT_SCALE_FACTOR " +
                                std::string(KX470_VIEW_PATH) + " --render " + out + " --size " +
                                std::to_string(size.width()) + "x" + std::to_string(size.height()) + " --channels " +
                                ChannelList(shown) + " --x runtime" +
                                (theme == render::Theme::Dark ? " --theme dark" : "") + " " + file + " 2>&1";
    const CommandResult result = RunCommand(command);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_RGB32);
}

class Fidelity : public ::testing::TestWithParam<FidelityCase> {
protected:
    Fidelity() : m_columns(MakeColumns(GetParam().shape, GetParam().records, GetParam().runTimeBackwards)) {
        MarkRecords(m_columns, GetParam().shape);
    }
    LogColumns m_columns;
    ScratchDir m_dir{"kx470-fidelity"};
};

// The plot widget as the window shows it (at the screen's pixel ratio: the suite runs again at
// a scale factor of 2), grabbed.
TEST_P(Fidelity, TheWindowsPixelsHoldEveryRecord) {
    const FidelityCase& k = GetParam();
    const plot::DecimationCache cache(m_columns);
    viewer::PlotWidget plot;
    if (k.theme == render::Theme::Dark) plot.setPalette(DarkPalette());
    plot.resize(1412, 1005);
    plot.show();
    plot.SetColumns(&m_columns, &cache);
    render::PlotView view = plot.View();
    view.shown = kShown;
    view.dashes = false;
    plot.SetView(view);
    const QImage image = plot.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), plot.size() * plot.devicePixelRatioF());
    std::printf("[ window   ] %s: device pixel ratio %g\n", k.name, plot.devicePixelRatioF());
    CheckFrame(image, plot.Frame(), m_columns, k, true);
}

// kx470-view --render, and the same drawing into an image of a device pixel ratio of 2.
TEST_P(Fidelity, APicturesPixelsHoldEveryRecord) {
    const FidelityCase& k = GetParam();
    const QSize size(1412, 1005);
    render::PlotView view = render::FitView(m_columns, plot::XAxis::RunTime, kShown);
    view.theme = k.theme;
    const QImage picture = Render(WriteFile(m_dir, m_columns, "log.csv"), size, kShown, k.theme, m_dir);
    ASSERT_EQ(picture.size(), size);
    CheckFrame(picture, render::PreparePlot(QRect(QPoint(0, 0), size), QApplication::font(), m_columns, view, nullptr),
               m_columns, k, false);

    SCOPED_TRACE("a device pixel ratio of 2");
    QImage sharp(size * 2, QImage::Format_RGB32);
    sharp.setDevicePixelRatio(2.0);
    view.dashes = false;
    {
        QPainter p(&sharp);
        p.setFont(QApplication::font());
        render::RenderPlot(p, QRect(QPoint(0, 0), size), m_columns, view, nullptr);
    }
    CheckFrame(sharp,
               render::PreparePlot(QRect(QPoint(0, 0), size), QApplication::font(), m_columns, view, nullptr, 2.0),
               m_columns, k, true);
}

INSTANTIATE_TEST_SUITE_P(Cases, Fidelity, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// The window's own plot (a file opened as a user opens it, the default channels or all 28),
// light, no cursor, no pointer line, nothing selected, at a pixel ratio of 1, against
// kx470-view --render at the plot's size.
TEST(WindowAndPicture, DrawTheSamePixels) {
    struct Case {
        const char* what;
        int records;
        bool allChannels;
    };
    for (const Case k : {Case{"a full logger, all 40 channels", 65535, true}, Case{"300 records, default", 300, false},
                         Case{"2000 records, all 40", 2000, true}}) {
        SCOPED_TRACE(k.what);
        const ScratchDir dir("kx470-same");
        const std::string path = (dir.path() / "log.csv").string();
        WriteCsvRange(path, ColumnsOf(VirtualLogger::GenerateRecords(k.records)), 0,
                      static_cast<std::size_t>(k.records));
        viewer::ViewerWindow window;
        window.resize(1600, 900);
        window.show();
        QEventLoop loaded;
        bool shown = false;
        QObject::connect(&window, &viewer::ViewerWindow::fileLoaded, &loaded, [&](bool ok) {
            shown = ok;
            loaded.quit();
        });
        ASSERT_TRUE(window.OpenFile(path));
        loaded.exec();
        ASSERT_TRUE(shown);
        if (k.allChannels) window.SetShown(render::ChannelSet().set());
        viewer::PlotWidget* plot = window.Plot();
        ASSERT_FALSE(plot->CursorA().has_value());
        ASSERT_FALSE(plot->HoverRecord().has_value());
        ASSERT_FALSE(plot->Highlighted().has_value());
        plot->clearFocus();
        if (plot->devicePixelRatioF() != 1.0) GTEST_SKIP() << "byte for byte at a pixel ratio of 1 only";
        const QImage grabbed = plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage picture = Render(path, plot->size(), plot->View().shown, render::Theme::Light, dir);
        ASSERT_EQ(grabbed.size(), picture.size());
        int differing = 0;
        for (int y = 0; y < grabbed.height(); ++y)
            differing += std::memcmp(grabbed.constScanLine(y), picture.constScanLine(y), grabbed.bytesPerLine()) != 0;
        EXPECT_EQ(differing, 0) << "rows that differ, of " << grabbed.height();
    }
}

}  // namespace
}  // namespace kx470::test
