#pragma once
// The horizontal mapping of a plot: a view [x0, x1) spread over `width` pixel columns.
// The aliased rasterizer puts a point at pixel position p into column floor(p), so the
// decimation buckets records with this very expression and the drawing places points with it:
// any other rounding (or a second formula that differs in the last bit) moves points between
// columns and the decimated lines stop matching the full ones.

namespace kx470::plot {

struct XMapping {
    double x0 = 0.0;
    double x1 = 1.0;
    int width = 1;

    double Scale() const { return width / (x1 - x0); }
    double ToPixel(double x) const { return (x - x0) * Scale(); }
    double ToX(double pixel) const { return x0 + pixel / Scale(); }
};

}  // namespace kx470::plot
