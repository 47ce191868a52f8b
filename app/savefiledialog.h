// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The question where to save a download: the Save-As dialog.

#include <QString>

#include <optional>

class QWidget;

namespace kx470 {

// The filter entries as the user reads them. The second must match every file: Qt on Linux
// takes "*.*" literally, which would hide names without a dot, so its pattern is "*" while it
// still reads "All Files (*.*)". The descriptions carry their own pattern text because the
// dialog shows descriptions only.
inline constexpr const char* kCsvFilter = "CSV Files (*.csv) (*.csv)";
inline constexpr const char* kAllFilesFilter = "All Files (*.*) (*)";

// Shows the Save-As dialog: save mode, an empty name, "csv" added to a name typed without a
// suffix, a question before an existing file is replaced, and the two filters. Returns the full
// path chosen, or nothing when the user cancelled.
std::optional<QString> AskSaveAsPath(QWidget* parent);

}  // namespace kx470
