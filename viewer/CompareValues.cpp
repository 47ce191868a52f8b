// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/CompareValues.h"

#include "measure/Channels.h"
#include "viewer/Channels.h"

namespace kx470::viewer {

// Goes through the files once and writes each value and its difference to the first file's as
// text, into two lists as long as files. The reference is taken at k = 0, before a difference
// needs it, and records must have an entry for each file. Values of 120 and 115 give a difference
// of -5.
ComparedValues CompareAt(std::size_t channel, const std::vector<const LogColumns*>& files,
                         const std::vector<std::optional<std::size_t>>& records) {
    ComparedValues out;
    const QString none = QStringLiteral("-");
    std::optional<std::int64_t> reference;
    for (std::size_t k = 0; k < files.size(); ++k) {
        std::optional<std::int64_t> value;
        if (records[k] && *records[k] < files[k]->size()) value = measure::ValueAt(*files[k], channel, *records[k]);
        if (k == 0) reference = value;
        out.values << (value ? FormatValue(channel, *value) : none);
        out.differences << (k == 0               ? QString()
                            : value && reference ? FormatDifference(channel, *value - *reference)
                                                 : none);
    }
    return out;
}

}  // namespace kx470::viewer
