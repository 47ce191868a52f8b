// SPDX-License-Identifier: GPL-3.0-or-later
// A full logger downloaded in the window, offscreen, with the window's own pauses (the event
// loop runs in each of them), against the sum of the pauses alone. Prints the figures; it
// judges nothing.
//
//   kx470-window-bench [RECORDS]

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <unistd.h>

#include "app/kx470dlg.h"
#include "logger/PreciseSleep.h"
#include "sim/SimBus.h"
#include "sim/VirtualLogger.h"

// Runs one download through the dialog against a simulated logger and splits its time at the
// moment the dialog asks where to save. The callback that answers the question stamps that moment,
// so it is installed before OnDownload is called. Figures are printed only when the dialog reports
// the file as saved; otherwise the exit code is 1.
int main(int argc, char** argv) {
    // Has to precede the QApplication constructor, which picks the platform plugin; a non-empty
    // value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int records = argc > 1 ? std::atoi(argv[1]) : 65535;
    QApplication app(argc, argv);
    kx470::ReduceTimerSlack();

    auto logger = std::make_shared<kx470::VirtualLogger>(kx470::VirtualLogger::GenerateRecords(records));
    logger->SetTrafficLogging(false);
    kx470::CKX470Dlg dlg(kx470::SimBus::WithLogger(std::move(logger)));
    dlg.show();

    const QString path = QStringLiteral("/dev/shm/kx470-window-bench.csv");
    std::chrono::steady_clock::time_point asked;
    dlg.SetSaveAsQuestion([&](QWidget*) {
        asked = std::chrono::steady_clock::now();
        return std::optional<QString>(path);
    });
    // Rounds up, so a partly filled block counts whole: 65535 records give 256 blocks, hence 2 + 4
    // * 256 = 1026 pauses, or 30.78 s.
    const int blocks = (records + 255) / 256;
    const double pausesSeconds = 0.030 * (2 + 4 * blocks);

    const auto begin = std::chrono::steady_clock::now();
    dlg.OnDownload();
    const auto end = std::chrono::steady_clock::now();
    ::unlink(path.toLocal8Bit().constData());
    // Leaves before asked is read: without the save question it would still hold the clock's
    // epoch.
    if (!dlg.m_bSaved) {
        std::fprintf(stderr, "the download failed: %s\n", dlg.m_strStatus.toLocal8Bit().constData());
        return 1;
    }
    const double reading = std::chrono::duration<double>(asked - begin).count();
    const double whole = std::chrono::duration<double>(end - begin).count();
    std::printf("records                    %d (%d blocks)\n", records, blocks);
    std::printf("sum of command pauses      %.3f s\n", pausesSeconds);
    std::printf("window: reading            %.3f s (%.4fx the pauses)\n", reading, reading / pausesSeconds);
    std::printf("window: reading + saving   %.3f s (%.4fx the pauses)\n", whole, whole / pausesSeconds);
    return 0;
}
