// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes the plot of a file's columns into a PNG or SVG picture.

#include <optional>
#include <string>

#include "logfile/LogColumns.h"
#include "view/ViewOptions.h"

namespace kx470::view {

// Needs a QGuiApplication (for fonts). columns are the records of request.range alone where it
// is set: the record axis then counts from its FROM. Returns an empty string when written, else the reason.
// The picture is replaced atomically: a failure leaves an earlier one as it was.
// names: the inputs' names for the legend; clock: the run-time axis as clock time; limits: a
// profile's, drawn in their panes.
std::string RenderToFile(const RenderRequest& request, const LogColumns& columns, const render::InputNames& names = {},
                         const std::optional<render::ClockAxis>& clock = std::nullopt,
                         const measure::Limits& limits = {});

}  // namespace kx470::view
