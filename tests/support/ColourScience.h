// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Colour science to check a palette with, written out from the published methods and apart
// from the product: colour vision deficiency simulated after Machado, Oliveira and Fernandes
// (2009, severity 1.0, in linear RGB), CIELAB (D65), the CIEDE2000 difference (Sharma, Wu and
// Dalal 2005) and WCAG 2 relative luminance and contrast.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace kx470::test {

enum class Vision { Normal, Protan, Deutan, Tritan };

inline constexpr std::array<Vision, 4> kVisions{Vision::Normal, Vision::Protan, Vision::Deutan, Vision::Tritan};

inline const char* VisionName(Vision v) {
    switch (v) {
        case Vision::Normal: return "normal";
        case Vision::Protan: return "protan";
        case Vision::Deutan: return "deutan";
        case Vision::Tritan: return "tritan";
    }
    return "";
}

using Rgb = std::array<double, 3>;  // linear RGB, 0 to 1

struct Lab {
    double l;
    double a;
    double b;
};

inline double DecodeSrgb(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
inline double EncodeSrgb(double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055; }

// 0xRRGGBB to linear RGB.
inline Rgb Linear(std::uint32_t rgb) {
    return {DecodeSrgb(((rgb >> 16) & 0xff) / 255.0), DecodeSrgb(((rgb >> 8) & 0xff) / 255.0),
            DecodeSrgb((rgb & 0xff) / 255.0)};
}

// The colour as seen with the deficiency at severity 1.0: the model's matrix on linear RGB, the
// result clamped to the display's gamut and encoded to sRGB (and decoded again for the caller).
inline Rgb Simulate(std::uint32_t rgb, Vision vision) {
    using M = std::array<std::array<double, 3>, 3>;
    static constexpr M kProtan{
        {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}};
    static constexpr M kDeutan{
        {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}};
    static constexpr M kTritan{
        {{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}};
    const Rgb in = Linear(rgb);
    if (vision == Vision::Normal) return in;
    const M& m = vision == Vision::Protan ? kProtan : vision == Vision::Deutan ? kDeutan : kTritan;
    Rgb out{};
    for (std::size_t i = 0; i < 3; ++i) {
        const double v = m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2];
        out[i] = DecodeSrgb(EncodeSrgb(std::clamp(v, 0.0, 1.0)));
    }
    return out;
}

// Linear sRGB to CIELAB, D65 white.
inline Lab ToLab(const Rgb& c) {
    const double x = (0.4124564 * c[0] + 0.3575761 * c[1] + 0.1804375 * c[2]) / 0.95047;
    const double y = 0.2126729 * c[0] + 0.7151522 * c[1] + 0.0721750 * c[2];
    const double z = (0.0193339 * c[0] + 0.1191920 * c[1] + 0.9503041 * c[2]) / 1.08883;
    const auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
    return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

// CIEDE2000 with kL = kC = kH = 1, following Sharma, Wu and Dalal's notes on hue angles.
inline double DeltaE2000(const Lab& p, const Lab& q) {
    constexpr double kPi = std::numbers::pi;
    const auto deg = [](double r) { return r * 180.0 / kPi; };
    const auto rad = [](double d) { return d * kPi / 180.0; };
    const auto pow7 = [](double v) { return std::pow(v, 7.0); };
    const double cBar = (std::hypot(p.a, p.b) + std::hypot(q.a, q.b)) / 2.0;
    const double g = 0.5 * (1.0 - std::sqrt(pow7(cBar) / (pow7(cBar) + pow7(25.0))));
    const double a1 = (1.0 + g) * p.a;
    const double a2 = (1.0 + g) * q.a;
    const double c1 = std::hypot(a1, p.b);
    const double c2 = std::hypot(a2, q.b);
    const auto hue = [&](double a, double b) {
        if (a == 0.0 && b == 0.0) return 0.0;
        const double h = deg(std::atan2(b, a));
        return h < 0.0 ? h + 360.0 : h;
    };
    const double h1 = hue(a1, p.b);
    const double h2 = hue(a2, q.b);
    const bool achromatic = c1 * c2 == 0.0;

    double dh = 0.0;
    if (!achromatic) {
        dh = h2 - h1;
        if (dh > 180.0) dh -= 360.0;
        if (dh < -180.0) dh += 360.0;
    }
    const double dL = q.l - p.l;
    const double dC = c2 - c1;
    const double dH = 2.0 * std::sqrt(c1 * c2) * std::sin(rad(dh / 2.0));

    const double lBar = (p.l + q.l) / 2.0;
    const double cBarPrime = (c1 + c2) / 2.0;
    double hBar = h1 + h2;
    if (!achromatic) {
        if (std::abs(h1 - h2) <= 180.0)
            hBar = (h1 + h2) / 2.0;
        else
            hBar = h1 + h2 < 360.0 ? (h1 + h2 + 360.0) / 2.0 : (h1 + h2 - 360.0) / 2.0;
    }
    const double t = 1.0 - 0.17 * std::cos(rad(hBar - 30.0)) + 0.24 * std::cos(rad(2.0 * hBar)) +
                     0.32 * std::cos(rad(3.0 * hBar + 6.0)) - 0.20 * std::cos(rad(4.0 * hBar - 63.0));
    const double dTheta = 30.0 * std::exp(-std::pow((hBar - 275.0) / 25.0, 2.0));
    const double rC = 2.0 * std::sqrt(pow7(cBarPrime) / (pow7(cBarPrime) + pow7(25.0)));
    const double sL = 1.0 + 0.015 * std::pow(lBar - 50.0, 2.0) / std::sqrt(20.0 + std::pow(lBar - 50.0, 2.0));
    const double sC = 1.0 + 0.045 * cBarPrime;
    const double sH = 1.0 + 0.015 * cBarPrime * t;
    const double rT = -std::sin(rad(2.0 * dTheta)) * rC;
    return std::sqrt(std::pow(dL / sL, 2.0) + std::pow(dC / sC, 2.0) + std::pow(dH / sH, 2.0) +
                     rT * (dC / sC) * (dH / sH));
}

// The difference of two colours as someone with the given vision sees them.
inline double SeenDifference(std::uint32_t p, std::uint32_t q, Vision vision) {
    return DeltaE2000(ToLab(Simulate(p, vision)), ToLab(Simulate(q, vision)));
}

inline double RelativeLuminance(std::uint32_t rgb) {
    const Rgb c = Linear(rgb);
    return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
}

inline double Contrast(std::uint32_t p, std::uint32_t q) {
    const double a = RelativeLuminance(p);
    const double b = RelativeLuminance(q);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

}  // namespace kx470::test
