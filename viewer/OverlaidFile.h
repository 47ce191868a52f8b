// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file the viewer lays over the one it shows (File > Add File...): its columns and pyramids,
// its names, and its clock from its settings, for aligning by clock.

#include <QString>

#include <memory>
#include <optional>
#include <string>

#include "logfile/LogColumns.h"
#include "measure/Clock.h"
#include "plot/DecimationCache.h"

namespace kx470::viewer {

struct OverlaidFile {
    std::unique_ptr<LogColumns> columns;
    std::unique_ptr<plot::DecimationCache> cache;
    QString path;                               // as text
    std::string file;                           // as bytes
    std::optional<measure::RecordClock> clock;  // of columns
};

}  // namespace kx470::viewer
