// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/ChannelStyle.h"

namespace kx470::render {

namespace {

// Chosen by hand to stay apart on white: related channels (a volts/amps pair) get
// neighbouring hues only where they sit in different panes anyway.
constexpr std::array<QRgb, kChannelCount> kColors{
    0xd62728,                      // temperature
    0x2f2f2f,                      // battery
    0x1f77b4, 0xff7f0e, 0x2ca02c,  // ac1 volts, amps, rpm
    0x9467bd, 0x8c564b, 0xe377c2,  // ac2 volts, amps, rpm
    0x17becf, 0xbcbd22,            // dc1
    0x7f7f7f, 0x393b79,            // dc2
    0xaec7e8, 0xffbb78,            // dc3
    0x98df8a, 0xff9896,            // dc4
    0xc5b0d5, 0xc49c94,            // dc5
    0xf7b6d2, 0x637939,            // dc6
    0x8c6d31, 0x843c39,            // dc7
    0x7b4173, 0x3182bd,            // dc8
    0xe6550d, 0x31a354,            // dc9
    0x756bb1, 0x636363,            // dc10
};

}  // namespace

QColor ChannelColor(std::size_t channel) { return QColor::fromRgb(kColors[channel]); }

QString PaneTitle(PaneKind pane) {
    switch (pane) {
        case PaneKind::AcVolts: return QStringLiteral("AC volts (V)");
        case PaneKind::DcVolts: return QStringLiteral("DC volts (V)");
        case PaneKind::AcAmps: return QStringLiteral("AC current (A)");
        case PaneKind::DcAmps: return QStringLiteral("DC current (A)");
        case PaneKind::Speed: return QStringLiteral("Speed (rpm)");
        case PaneKind::Temperature: return QStringLiteral("Temperature (\u00b0C)");
    }
    return {};
}

}  // namespace kx470::render
