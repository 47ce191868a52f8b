// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a record sits on the x axis: its record number, or the run time the logger counted.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "logfile/LogColumns.h"

namespace kx470::plot {

enum class XAxis { Record, RunTime };

// True when the run time never goes backwards, which the run-time axis needs (see README).
bool RunTimeIsMonotonic(const std::vector<std::int32_t>& runtime);

// The x values of a file's records on one axis. On the run-time axis they must never go
// backwards (the plot falls back to the record axis otherwise), so along the records x never
// decreases on either axis.
class RecordX {
public:
    RecordX(const LogColumns& columns, XAxis axis) : m_runtime(&columns.runtime), m_axis(axis) {}

    XAxis axis() const { return m_axis; }
    std::size_t size() const { return m_runtime->size(); }
    double At(std::size_t record) const {
        return m_axis == XAxis::Record ? static_cast<double>(record) : static_cast<double>((*m_runtime)[record]);
    }

    // The first record at or after `from` whose x is not below `x`; size() when there is none.
    // Every search of the plot and the viewer for where a value of x falls among the records is
    // this one. It gallops from `from`, so a caller that walks along the axis (a view's pixel
    // columns, say) pays for the distance it moves, not for the file.
    std::size_t FirstAtOrAfter(double x, std::size_t from = 0) const;

private:
    const std::vector<std::int32_t>* m_runtime;
    XAxis m_axis;
};

}  // namespace kx470::plot
