// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's frame of two full loggers laid over each other against that of one: two files
// of 65,535 generated records each (other seeds, so that the lines differ), one window showing
// the first alone and one showing both (OpenFiles), all 28 channels, the full view prepared
// and painted anew in each in turn, 21 frames a round, several rounds. Prints each round's
// medians and their ratio.
//
//   kx470-overlay-bench [WIDTHxHEIGHT [ROUNDS]]   (window size, default 1920x1080; 5 rounds)

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFont>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "logfile/CsvWriter.h"
#include "sim/VirtualLogger.h"
#include "viewer/PlotWidget.h"
#include "viewer/ViewerWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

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
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Waits for a window's signal after starting what emits it.
template <class Signal, class Start>
bool WaitFor(kx470::viewer::ViewerWindow& window, Signal signal, Start start) {
    QEventLoop done;
    QObject::connect(&window, signal, &done, [&] { done.quit(); });
    start();
    done.exec();
    QApplication::processEvents();
    return window.Columns() != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    int width = 1920, height = 1080, rounds = 5;
    if ((argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) ||
        (argc > 2 && std::sscanf(argv[2], "%d", &rounds) != 1)) {
        std::fprintf(stderr, "usage: kx470-overlay-bench [WIDTHxHEIGHT [ROUNDS]]\n");
        return 1;
    }
    // A screen at least as large as the window (the offscreen platform's own is 800 x 600).
    QTemporaryDir screens;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        const QString config = screens.filePath(QStringLiteral("screen.json"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QStringLiteral(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": %1, "height": %2,)"
                                      R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                           .arg(width + 100)
                           .arg(height + 100)
                           .toUtf8()) < 0) {
            std::fprintf(stderr, "kx470-overlay-bench: cannot write %s\n", qPrintable(config));
            return 2;
        }
        file.close();
        setenv("QT_QPA_PLATFORM", qPrintable(QStringLiteral("offscreen:configfile=") + config), 1);
    }
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    const QString first = dir.filePath(QStringLiteral("first.csv"));
    const QString second = dir.filePath(QStringLiteral("second.csv"));
    kx470::WriteCsvFile(QFile::encodeName(first).toStdString(), kx470::VirtualLogger::GenerateRecords(65535, 1));
    kx470::WriteCsvFile(QFile::encodeName(second).toStdString(), kx470::VirtualLogger::GenerateRecords(65535, 2));

    kx470::viewer::ViewerWindow one;
    kx470::viewer::ViewerWindow two;
    for (kx470::viewer::ViewerWindow* w : {&one, &two}) {
        w->resize(width, height);
        w->show();
    }
    QApplication::processEvents();
    if (!WaitFor(one, &kx470::viewer::ViewerWindow::fileLoaded, [&] { one.OpenFile(first); }) ||
        !WaitFor(two, &kx470::viewer::ViewerWindow::filesAdded,
                 [&] {
                     two.OpenFiles({first, second});
                 }) ||
        two.OverlaidCount() != 1) {
        std::fprintf(stderr, "kx470-overlay-bench: the files were not opened\n");
        return 2;
    }
    for (kx470::viewer::ViewerWindow* w : {&one, &two}) {
        w->SetShown(kx470::render::ChannelSet().set());
        w->Plot()->Fit();
        w->Plot()->repaint();
    }
    std::printf("window %dx%d, plots %dx%d (one file) and %dx%d (two), all 28 channels, full view of 65535 records\n",
                width, height, one.Plot()->width(), one.Plot()->height(), two.Plot()->width(), two.Plot()->height());
    for (int round = 0; round < rounds; ++round) {
        std::vector<double> ones;
        std::vector<double> twos;
        for (int i = 0; i < 21; ++i) {
            ones.push_back(Frame(one.Plot()));
            twos.push_back(Frame(two.Plot()));
        }
        std::printf("round %d: one file %6.2f ms, two overlaid %6.2f ms (medians of 21, taking turns); ratio %.2f\n",
                    round + 1, Median(ones), Median(twos), Median(twos) / Median(ones));
    }
    return 0;
}
