// SPDX-License-Identifier: GPL-3.0-or-later
// kx470-demo: the kx470 window on a virtual logger with sample records, for trying the tool
// without hardware. Everything the window does runs as with a real logger, the protocol's
// pauses included; "Reset Data" empties the virtual logger for the rest of the run.

#include "app/kx470.h"
#include "display/GraphicalSession.h"
#include "sim/SimBus.h"
#include "sim/VirtualLogger.h"

namespace {
// A few seconds' download: enough blocks to see the window stay alive meanwhile.
constexpr int kSampleRecords = 5000;
}  // namespace

int main(int argc, char* argv[]) {
    if (!kx470::HaveGraphicalSession()) {
        kx470::ReportNoGraphicalSession("kx470-demo",
                                        "from a terminal use kx470-cli: kx470-cli download --virtual FILE.csv");
        return 1;
    }
    auto logger = std::make_shared<kx470::VirtualLogger>(kx470::VirtualLogger::GenerateRecords(kSampleRecords));
    logger->SetTrafficLogging(false);
    kx470::theApp.SetBackend(kx470::SimBus::WithLogger(std::move(logger)));
    return kx470::theApp.Run(argc, argv);
}
