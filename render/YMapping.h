// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The vertical mapping of a pane.

namespace kx470::render {

// Vertical mapping of shown values (volts, not hundredths) to pixel rows of a pane: a value at
// pixel position y is drawn in row floor(y), so lo lands on the pane's bottom row and hi on its
// top row.
class YMapping {
public:
    YMapping() = default;
    YMapping(double lo, double hi, int top, int height)
        : m_lo(lo), m_hi(hi), m_top(top), m_height(height), m_scale((height - 1) / (hi - lo)) {}

    double lo() const { return m_lo; }
    double hi() const { return m_hi; }
    int top() const { return m_top; }
    int height() const { return m_height; }
    double ToPixel(double value) const { return m_top + (m_hi - value) * m_scale; }
    double ToValue(double pixel) const { return m_hi - (pixel - m_top) / m_scale; }

private:
    double m_lo = 0.0;
    double m_hi = 1.0;
    int m_top = 0;
    int m_height = 2;
    double m_scale = 1.0;
};

}  // namespace kx470::render
