// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A report saved as a one-page PDF, as safely as log files and pictures: made in memory, then
// handed whole to the one atomic file writer (logfile/ReplacingFile.h), so a failure leaves an
// earlier file of that name byte for byte as it was.

#include <QByteArray>
#include <QPageSize>

#include <string>

#include "viewer/Report.h"

namespace kx470::viewer {

// The PDF's bytes: one page of the given size with margins of 15 mm, the report drawn on it
// (text as text, the plot as lines), titled with the content's title. Needs a QGuiApplication.
QByteArray ReportPdf(const ReportContent& content, const QPageSize& pageSize);

// Writes ReportPdf on the locale's paper (LocalePageSize) to path, used byte for byte.
// Returns an empty string when written, else one line for the user with the system's reason,
// e.g. "Cannot write report.pdf: No space left on device".
std::string SaveReportPdf(const std::string& path, const ReportContent& content);

}  // namespace kx470::viewer
