// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry point: everything happens in the application object.
#include "app/kx470.h"
#include "display/GraphicalSession.h"
#include "logfile/ReplacingFile.h"
#include "logger/PreciseSleep.h"

int main(int argc, char* argv[]) {
    if (!kx470::HaveGraphicalSession()) {
        kx470::ReportNoGraphicalSession("kx470", "from a terminal use kx470-cli: kx470-cli download FILE.csv");
        return 1;
    }
    // Each logger command is followed by a 30 ms pause; waking on time keeps a download short.
    kx470::ReduceTimerSlack();
    // A file being saved when a termination signal comes leaves no temporary file behind.
    kx470::RemoveTemporaryFilesOnTerminationSignals();
    return kx470::theApp.Run(argc, argv);
}
