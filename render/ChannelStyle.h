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
#include "measure/Channels.h"
#include "render/Theme.h"

namespace kx470::render {

// Channels are the 40 of measure/Channels.h: the file's 28 columns, then each input's power.

// Six colours a theme, told apart with any of the three common kinds of colour blindness and
// at least 3:1 against the theme's background. Channels of one input share a colour (ac1's volts,
// amps, speed and power; dc3's volts, amps and power), so an input is found again in every pane.
QColor ChannelColor(std::size_t channel, Theme theme = Theme::Light);

// Six colours do not tell the eleven lines of the DC volts pane apart: dc6 to dc10 take the
// colours of dc1 to dc5, dashed (in the DC current and DC power panes too). Dashes are drawn only where records lie far
// enough apart (see PlotFrame::dashes); elsewhere every line is solid.
enum class LineDash { Solid, Dashed };
LineDash ChannelDash(std::size_t channel);

// The input a channel is measured at, its name up to the first space: "dc3", "ac1", "battery";
// a direct label on a line says it. (Not viewer::ChannelShortName, a name inside its group.)
QString InputName(std::size_t channel);

// The panes from top to bottom. AC and DC quantities have panes of their own, so that a DC
// channel of a few volts is not drawn on the scale of the mains (about 230 V) and its changes
// stay visible; the battery is drawn with the DC volts.
enum class PaneKind { AcVolts, DcVolts, AcAmps, DcAmps, AcPower, DcPower, Speed, Temperature };

inline constexpr std::array<PaneKind, 8> kPaneKinds{PaneKind::AcVolts, PaneKind::DcVolts,    PaneKind::AcAmps,
                                                    PaneKind::DcAmps,  PaneKind::AcPower,    PaneKind::DcPower,
                                                    PaneKind::Speed,   PaneKind::Temperature};

// The pane a channel is drawn in. The AC channels are the ones the file calls "ac1 ..." and
// "ac2 ...", and their power.
constexpr PaneKind PaneOf(std::size_t channel) {
    if (measure::IsPower(channel))
        return channel - kChannelCount < measure::kAcInputCount ? PaneKind::AcPower : PaneKind::DcPower;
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

// "AC volts (V)", "DC current (A)", "AC apparent power (VA)", "DC power (W)", "Speed (rpm)",
// "Temperature (\u00b0C)".
QString PaneTitle(PaneKind pane);

// Stored value to shown value: hundredths (ten-thousandths for power) become units.
inline double DisplayScale(std::size_t channel) {
    const int decimals = measure::ChannelOf(channel).decimals;
    return decimals == 4 ? 1e-4 : decimals == 2 ? 0.01 : 1.0;
}

// The channel's name as the file's header has it ("dc3 volts", "dc3 power").
QString ChannelName(std::size_t channel);

// A legend's name for a channel: its own, and its input's name from a profile where there is
// one ("dc3 volts (Pump 3 feed)"). names by measure::kInputs' order, empty where none.
QString LegendName(std::size_t channel, const std::array<QString, measure::kInputCount>& names);

// The file's own 28 columns, as a set of channels (the power channels not in it).
measure::ChannelSet FileChannels();

}  // namespace kx470::render
