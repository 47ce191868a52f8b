// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a cursor reads in files laid over each other: each file's value of a channel at the
// record aligned with the cursor, and each other file's difference to the reference (the
// first), as the values table writes values and differences.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <vector>

#include "logfile/LogColumns.h"

namespace kx470::viewer {

// By file: values[k] the value of files[k] at records[k] ("-" where it has no record there),
// differences[k] its value minus the reference's (empty for the reference, "-" where either has
// no record there).
struct ComparedValues {
    QStringList values;
    QStringList differences;
};
ComparedValues CompareAt(std::size_t channel, const std::vector<const LogColumns*>& files,
                         const std::vector<std::optional<std::size_t>>& records);

}  // namespace kx470::viewer
