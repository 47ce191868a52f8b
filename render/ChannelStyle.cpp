// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/ChannelStyle.h"

namespace kx470::render {

namespace {

// The colours by role. Light: black and five colours at least 3:1 on white; dark: light grey
// and five at least 4:1 on the dark background. Every pair of a theme stays at least 12 apart
// (CIEDE2000) in normal vision and in simulated protan, deutan and tritan vision
// (tests/render/PaletteTest.cpp), which is what lets a pane's solid lines share no colour.
enum Slot : std::size_t { kInk, kBlue, kVermillion, kGreen, kPink, kSixth, kSlots };

constexpr std::array<QRgb, kSlots> kLight{0x000000, 0x0072b2, 0xd55e00, 0x009e73, 0xcc79a7, 0x882255};
constexpr std::array<QRgb, kSlots> kDark{0xe0e0e0, 0x56b4e9, 0xd55e00, 0x009e73, 0xcc79a7, 0xf0e442};

// dcN's place among the DC inputs, 0 for dc1, from the channel's input.
std::size_t DcIndex(std::size_t channel) { return measure::ChannelOf(channel).input - measure::kAcInputCount; }

bool IsDc(std::size_t channel) {
    const std::size_t input = measure::ChannelOf(channel).input;
    return input != measure::kNoInput && !measure::kInputs[input].ac;
}

Slot SlotOf(std::size_t channel) {
    const std::size_t input = measure::ChannelOf(channel).input;
    if (input == 0) return kBlue;  // ac1
    if (input == 1) return kVermillion;
    if (IsDc(channel)) return static_cast<Slot>(kBlue + DcIndex(channel) % 5);
    if (channel == kTemperatureChannel) return kVermillion;
    return kInk;  // the battery: the one colour no DC input has
}

}  // namespace

QColor ChannelColor(std::size_t channel, Theme theme) {
    const auto& colours = theme == Theme::Dark ? kDark : kLight;
    return QColor::fromRgb(colours[SlotOf(channel)]);
}

LineDash ChannelDash(std::size_t channel) {
    return IsDc(channel) && DcIndex(channel) >= 5 ? LineDash::Dashed : LineDash::Solid;
}

QString InputName(std::size_t channel) {
    const std::string_view name = measure::ChannelOf(channel).name;
    const std::string_view shortName = name.substr(0, name.find(' '));
    return QString::fromLatin1(shortName.data(), static_cast<qsizetype>(shortName.size()));
}

QString PaneTitle(PaneKind pane) {
    switch (pane) {
        case PaneKind::AcVolts: return QStringLiteral("AC volts (V)");
        case PaneKind::DcVolts: return QStringLiteral("DC volts (V)");
        case PaneKind::AcAmps: return QStringLiteral("AC current (A)");
        case PaneKind::DcAmps: return QStringLiteral("DC current (A)");
        case PaneKind::AcPower: return QStringLiteral("AC apparent power (VA)");
        case PaneKind::DcPower: return QStringLiteral("DC power (W)");
        case PaneKind::Speed: return QStringLiteral("Speed (rpm)");
        case PaneKind::Temperature: return QStringLiteral("Temperature (\u00b0C)");
    }
    return {};
}

QString ChannelName(std::size_t channel) {
    const std::string_view name = measure::ChannelOf(channel).name;
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QString LegendName(std::size_t channel, const std::array<QString, measure::kInputCount>& names) {
    const std::size_t input = measure::ChannelOf(channel).input;
    if (input == measure::kNoInput || names[input].isEmpty()) return ChannelName(channel);
    return ChannelName(channel) + QStringLiteral(" (") + names[input] + QLatin1Char(')');
}

measure::ChannelSet FileChannels() {
    measure::ChannelSet set;
    for (std::size_t c = 0; c < kChannelCount; ++c) set.set(c);
    return set;
}

}  // namespace kx470::render
