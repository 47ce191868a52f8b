// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How channels and panes look, the same in every picture: each channel's colour (for the light
// and the dark theme) and dash pattern, the pane each channel is drawn in, the panes' order from
// top to bottom and their axis titles.

#include <QColor>
#include <QString>

#include <array>
#include <cstddef>

#include "logfile/LogColumns.h"
#include "render/Theme.h"

namespace kx470::render {

// Six colours a theme, told apart with any of the three common kinds of colour blindness and
// at least 3:1 against the theme's background. Channels of one input share a colour (ac1's volts,
// amps and speed; dc3's volts and amps), so an input is found again in every pane.
QColor ChannelColor(std::size_t channel, Theme theme = Theme::Light);

// Six colours do not tell the eleven lines of the DC volts pane apart: dc6 to dc10 take the
// colours of dc1 to dc5, dashed. Dashes are drawn only where records lie far enough apart (see
// PlotFrame::dashes); elsewhere every line is solid.
enum class LineDash { Solid, Dashed };
LineDash ChannelDash(std::size_t channel);

// The input a channel is measured at, its name up to the first space: "dc3", "ac1", "battery";
// a direct label on a line says it. (Not viewer::ChannelShortName, a name inside its group.)
QString InputName(std::size_t channel);

// The panes from top to bottom. AC and DC quantities have panes of their own, so that a DC
// channel of a few volts is not drawn on the scale of the mains (about 230 V) and its changes
// stay visible; the battery is drawn with the DC volts.
enum class PaneKind { AcVolts, DcVolts, AcAmps, DcAmps, Speed, Temperature };

inline constexpr std::array<PaneKind, 6> kPaneKinds{PaneKind::AcVolts, PaneKind::DcVolts, PaneKind::AcAmps,
                                                    PaneKind::DcAmps,  PaneKind::Speed,   PaneKind::Temperature};

// The pane a channel is drawn in. The AC channels are the ones the file calls "ac1 ..." and
// "ac2 ...".
constexpr PaneKind PaneOf(std::size_t channel) {
    const ChannelInfo& c = kChannels[channel];
    const bool ac = c.name.starts_with("ac");
    switch (c.unit) {
        case Unit::Volts: return ac ? PaneKind::AcVolts : PaneKind::DcVolts;
        case Unit::Amps: return ac ? PaneKind::AcAmps : PaneKind::DcAmps;
        case Unit::Rpm: return PaneKind::Speed;
        case Unit::Celsius: break;
    }
    return PaneKind::Temperature;
}

// "AC volts (V)", "DC current (A)", "Speed (rpm)", "Temperature (\u00b0C)".
QString PaneTitle(PaneKind pane);

// Stored value to shown value: hundredths become units.
inline double DisplayScale(std::size_t channel) { return kChannels[channel].hundredths ? 0.01 : 1.0; }

}  // namespace kx470::render
