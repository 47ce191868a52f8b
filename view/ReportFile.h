// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// kx470-view --report: a range of a file on one PDF page (viewer/Report.h).

#include <string>

#include "logfile/LogColumns.h"
#include "view/LoadColumns.h"
#include "view/ViewOptions.h"
#include "viewer/Channels.h"

namespace kx470::view {

// Needs a QGuiApplication (for fonts). columns are the file request.input was read into; span
// the records of request.range; its cursors must lie among them. Returns an empty string when
// written, else the reason (a cursor outside those records too); an earlier file of that name
// stays as it was on a failure.
// facts: the time base, clock (of columns) and names the report states.
std::string WriteReport(const ReportRequest& request, const LogColumns& columns, RecordSpan span,
                        const viewer::FileFacts& facts);

}  // namespace kx470::view
