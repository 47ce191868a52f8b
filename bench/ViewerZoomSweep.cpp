// SPDX-License-Identifier: GPL-3.0-or-later
// Frame times of the viewer while zooming: a full logger (65,535 generated records, written to
// a CSV file and opened as a user would), zoomed in step by step from the whole file to about
// 100 records and back out, the plot widget rendered at every step (grab(): prepare, trace,
// paint). Prints the median and the slowest frame for the default channels and for all 28.
// Then cursor A moved record by record with the Right key over the whole file, cursor B set:
// from the key press to the readout, the table (with the statistics of A to B) and the plot
// repainted, where only the columns the cursor left and entered are drawn again; and, for
// comparison, the plot's whole cursor layer over the kept picture of the lines; and the same keys
// with a profile's limit on each of the 12 default channels against none, and zoom steps with
// the Excursions panel listing the view's excursions against it hidden, taking turns. Last, with all
// 28 channels, the full view's frame of the full logger against that of a file of 1,920
// records in a second window of the same size, taking turns.
//
//   kx470-viewer-bench [WIDTHxHEIGHT]   (window size, default 1000x600)

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QFont>
#include <QKeyEvent>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "logfile/CsvWriter.h"
#include "sim/VirtualLogger.h"
#include "viewer/Channels.h"
#include "viewer/ExcursionsPanel.h"
#include "viewer/PlotWidget.h"
#include "viewer/ViewerWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double RecordsInView(const kx470::viewer::ViewerWindow& w) {
    const auto [first, last] = kx470::viewer::RecordsInView(*w.Columns(), w.Plot()->View());
    return static_cast<double>(last - first);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A frame of the plot's view drawn anew: prepared, painted into the kept picture, shown.
double Frame(kx470::viewer::PlotWidget* plot) {
    plot->ZoomIn();
    plot->ZoomOut();
    const auto start = Clock::now();
    plot->repaint();
    return Ms(Clock::now() - start);
}

// Cursor A stepped with the Right key, cursor B a quarter of the file before it.
void CursorKeys(kx470::viewer::ViewerWindow& window, const char* what) {
    kx470::viewer::PlotWidget* plot = window.Plot();
    plot->Fit();
    plot->setFocus();
    const std::size_t records = window.Columns()->size();
    plot->SetCursorB(records / 4);
    plot->SetCursorA(records / 2);
    plot->repaint();
    QApplication::processEvents();
    std::vector<double> keys;
    std::vector<double> layers;
    for (int i = 0; i < 200; ++i) {
        const auto start = Clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(plot, &press);
        QApplication::processEvents();  // the readout, the table and the plot's changed columns painted
        const auto layerStart = Clock::now();
        keys.push_back(Ms(layerStart - start));
        plot->repaint();  // the whole cursor layer over the kept picture, for comparison
        layers.push_back(Ms(Clock::now() - layerStart));
    }
    // A full frame of the same view for the ratio: the plot prepared and painted anew.
    std::vector<double> frames;
    for (int i = 0; i < 21; ++i) frames.push_back(Frame(plot));
    std::printf(
        "%-26s cursor key: median %6.3f ms (200 keys); the plot's whole cursor layer %6.3f ms; full frame: median "
        "%6.2f "
        "ms; ratios %.3f and %.3f\n",
        what, Median(keys), Median(layers), Median(frames), Median(keys) / Median(frames),
        Median(layers) / Median(frames));
}

// Cursor keys with a profile's limits on the 12 default channels (the table's time outside of
// A..B, a pass over its records for each) against the same keys without them, taking turns.
void CursorKeysWithLimits(kx470::viewer::ViewerWindow& window, const std::string& profile) {
    kx470::viewer::PlotWidget* plot = window.Plot();
    plot->Fit();
    plot->setFocus();
    const std::size_t records = window.Columns()->size();
    plot->SetCursorB(records / 4);
    plot->SetCursorA(records / 2);
    std::vector<double> with;
    std::vector<double> without;
    for (int round = 0; round < 8; ++round) {
        for (const bool limits : {true, false}) {
            if (!window.UseProfile(limits ? profile : std::string()).isEmpty()) return;
            QApplication::processEvents();
            for (int i = 0; i < 25; ++i) {
                const auto start = Clock::now();
                QKeyEvent press(QEvent::KeyPress, i % 2 ? Qt::Key_Left : Qt::Key_Right, Qt::NoModifier);
                QApplication::sendEvent(plot, &press);
                QApplication::processEvents();
                (limits ? with : without).push_back(Ms(Clock::now() - start));
            }
        }
    }
    std::printf(
        "cursor key, A..B %zu records, 12 channels: with a limit on each median %6.3f ms, without %6.3f ms "
        "(200 keys each, taking turns); ratio %.2f\n",
        records / 4, Median(with), Median(without), Median(with) / Median(without));
    window.UseProfile(std::string());
}

// Zoom steps (from the key to the window's answer: the table, the plot) with the Excursions
// panel listing the view's excursions, which it makes again at each step, against the panel
// hidden, taking turns.
void ZoomWithTheViewsExcursions(kx470::viewer::ViewerWindow& window, const std::string& profile) {
    if (!window.UseProfile(profile).isEmpty()) return;
    auto* shown = window.findChild<QAction*>(QStringLiteral("excursionsShown"));
    auto* scope = window.findChild<QComboBox*>(QStringLiteral("excursionsScope"));
    scope->setCurrentIndex(static_cast<int>(kx470::viewer::ExcursionsPanel::Scope::View));
    std::vector<double> listed;
    std::vector<double> hidden;
    for (int round = 0; round < 6; ++round) {
        for (const bool panel : {true, false}) {
            if (shown->isChecked() != panel) shown->trigger();
            window.Plot()->Fit();
            QApplication::processEvents();
            for (int i = 0; i < 20; ++i) {
                const auto start = Clock::now();
                window.Plot()->ZoomIn();
                QApplication::processEvents();
                (panel ? listed : hidden).push_back(Ms(Clock::now() - start));
            }
        }
    }
    const std::size_t excursions = window.FileLimitCheck() ? [&] {
        std::size_t n = 0;
        for (const auto& c : window.FileLimitCheck()->channels) n += c.excursions.size();
        return n;
    }() : 0;
    std::printf(
        "zoom step, %zu excursions in the file: the view's listed median %6.3f ms, the panel hidden %6.3f ms "
        "(120 steps each, taking turns); ratio %.2f\n",
        excursions, Median(listed), Median(hidden), Median(listed) / Median(hidden));
    if (shown->isChecked()) shown->trigger();
    window.UseProfile(std::string());
}

// The full view's frame of both windows' files, all channels, taking turns.
void FullAgainstSmall(kx470::viewer::ViewerWindow& full, kx470::viewer::ViewerWindow& small) {
    for (kx470::viewer::ViewerWindow* w : {&full, &small}) {
        w->SetShown(kx470::render::ChannelSet().set());
        w->Plot()->Fit();
        w->Plot()->repaint();
    }
    std::vector<double> fullFrames;
    std::vector<double> smallFrames;
    for (int i = 0; i < 21; ++i) {
        fullFrames.push_back(Frame(full.Plot()));
        smallFrames.push_back(Frame(small.Plot()));
    }
    std::printf(
        "all 28 channels, full view: %zu records %6.2f ms, %zu records %6.2f ms (medians of 21, taking turns); "
        "ratio %.2f\n",
        full.Columns()->size(), Median(fullFrames), small.Columns()->size(), Median(smallFrames),
        Median(fullFrames) / Median(smallFrames));
}

void Sweep(kx470::viewer::ViewerWindow& window, const char* what) {
    kx470::viewer::PlotWidget* plot = window.Plot();
    plot->Fit();
    std::vector<double> frames;
    auto frame = [&] {
        const auto start = Clock::now();
        const QPixmap pixmap = plot->grab();
        frames.push_back(Ms(Clock::now() - start));
        return pixmap.isNull();
    };
    frame();
    int in = 0;
    while (RecordsInView(window) > 100) {
        plot->ZoomIn();
        frame();
        ++in;
    }
    const double narrowest = RecordsInView(window);
    for (int i = 0; i < in; ++i) {
        plot->ZoomOut();
        frame();
    }
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%-26s %3zu frames (in to %.0f records and out): median %6.2f ms, max %6.2f ms\n", what, frames.size(),
                narrowest, sorted[sorted.size() / 2], sorted.back());
}

}  // namespace

int main(int argc, char** argv) {
    int width = 1000, height = 600;
    if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "usage: kx470-viewer-bench [WIDTHxHEIGHT]\n");
        return 1;
    }
    // The offscreen platform's own screen (800 x 600) is smaller than the window asked for, which
    // would be fitted to it: a screen of the common desktop size, or larger, instead.
    QTemporaryDir screens;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        const QString config = screens.filePath(QStringLiteral("screen.json"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QStringLiteral(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": %1, "height": %2,)"
                                      R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                           .arg(std::max(1920, width + 100))
                           .arg(std::max(1080, height + 100))
                           .toUtf8()) < 0) {
            std::fprintf(stderr, "kx470-viewer-bench: cannot write %s\n", qPrintable(config));
            return 2;
        }
        file.close();
        setenv("QT_QPA_PLATFORM", qPrintable(QStringLiteral("offscreen:configfile=") + config), 1);
    }
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    const QString path = dir.filePath(QStringLiteral("full.csv"));
    kx470::WriteCsvFile(QFile::encodeName(path).toStdString(), kx470::VirtualLogger::GenerateRecords(65535));

    // A file is read on a thread of its own; the window says when it is shown.
    const auto open = [](kx470::viewer::ViewerWindow& window, const QString& file) {
        QEventLoop loaded;
        bool shown = false;
        QObject::connect(&window, &kx470::viewer::ViewerWindow::fileLoaded, &loaded, [&](bool ok) {
            shown = ok;
            loaded.quit();
        });
        if (!window.OpenFile(file)) return false;
        loaded.exec();
        QApplication::processEvents();
        return shown;
    };
    kx470::viewer::ViewerWindow window;
    window.resize(width, height);
    window.show();
    QApplication::processEvents();
    const auto openStart = Clock::now();
    if (!open(window, path)) return 2;
    const double openMs = Ms(Clock::now() - openStart);
    std::printf("window %dx%d, plot %dx%d; opening the file (read, decimation cache): %.1f ms\n", width, height,
                window.Plot()->width(), window.Plot()->height(), openMs);

    Sweep(window, "default channels (12 V)");
    CursorKeys(window, "default channels (12 V)");
    const std::string profile = dir.filePath(QStringLiteral("limits.json")).toStdString();
    std::ofstream(profile) << R"({"limits": {"ac1-volts": {"min": 220, "max": 240}, "ac2-volts": {"min": 220}, )"
                              R"("dc1-volts": {"min": 24.5, "max": 26.5}, "dc2-volts": {"min": 24.5}, )"
                              R"("dc3-volts": {"min": 24.5}, "dc4-volts": {"min": 24.5}, "dc5-volts": {"min": 24.5}, )"
                              R"("dc6-volts": {"min": 13.6}, "dc7-volts": {"min": 12}, "dc8-volts": {"min": 24.5}, )"
                              R"("dc9-volts": {"min": 24.5}, "dc10-volts": {"min": 12.1}}})";
    CursorKeysWithLimits(window, profile);
    ZoomWithTheViewsExcursions(window, profile);
    window.SetShown(kx470::render::ChannelSet().set());
    Sweep(window, "all 28 channels");
    CursorKeys(window, "all 28 channels");

    const QString smallPath = dir.filePath(QStringLiteral("small.csv"));
    kx470::WriteCsvFile(QFile::encodeName(smallPath).toStdString(), kx470::VirtualLogger::GenerateRecords(1920));
    kx470::viewer::ViewerWindow small;
    small.resize(width, height);
    small.show();
    QApplication::processEvents();
    if (!open(small, smallPath)) return 2;
    window.Plot()->SetCursorB(std::nullopt);
    FullAgainstSmall(window, small);
    return 0;
}
