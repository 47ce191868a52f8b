// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The horizontal mapping of a plot: a view [x0, x1) spread over `width` pixel columns. Column c
// holds the x values from ToX(c) up to ToX(c + 1); a point at pixel position p is drawn in
// column floor(p). Needs x1 > x0 and width >= 1.

namespace kx470::plot {

class XMapping {
public:
    XMapping() = default;
    XMapping(double x0, double x1, int width) : m_x0(x0), m_x1(x1), m_width(width), m_scale(width / (x1 - x0)) {}

    double x0() const { return m_x0; }
    double x1() const { return m_x1; }
    int width() const { return m_width; }
    double ToPixel(double x) const { return (x - m_x0) * m_scale; }
    double ToX(double pixel) const { return m_x0 + pixel / m_scale; }

private:
    double m_x0 = 0.0;
    double m_x1 = 1.0;
    int m_width = 1;
    double m_scale = 1.0;  // computed once: a division per point costs more than the rest
};

}  // namespace kx470::plot
