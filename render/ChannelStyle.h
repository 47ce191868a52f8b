// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How channels and panes look, the same in every picture: one fixed colour per channel, the
// panes' order from top to bottom and their axis titles.

#include <QColor>
#include <QString>

#include <array>
#include <cstddef>

#include "logfile/LogColumns.h"

namespace kx470::render {

QColor ChannelColor(std::size_t channel);

inline constexpr std::array<Unit, 4> kPaneUnits{Unit::Volts, Unit::Amps, Unit::Rpm, Unit::Celsius};

QString PaneTitle(Unit unit);

// Stored value to shown value: hundredths become units.
inline double DisplayScale(std::size_t channel) { return kChannels[channel].hundredths ? 0.01 : 1.0; }

}  // namespace kx470::render
