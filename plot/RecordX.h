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

// The x values of a file's records on one axis.
class RecordX {
public:
    RecordX(const LogColumns& columns, XAxis axis) : m_runtime(&columns.runtime), m_axis(axis) {}

    XAxis axis() const { return m_axis; }
    std::size_t size() const { return m_runtime->size(); }
    // The run time of every record, whichever the axis.
    const std::int32_t* runtimeData() const { return m_runtime->data(); }
    double At(std::size_t record) const {
        return m_axis == XAxis::Record ? static_cast<double>(record) : static_cast<double>((*m_runtime)[record]);
    }

private:
    const std::vector<std::int32_t>* m_runtime;
    XAxis m_axis;
};

}  // namespace kx470::plot
