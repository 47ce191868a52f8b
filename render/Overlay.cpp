// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/Overlay.h"

#include <array>

namespace kx470::render {

// Picks a file's colour strength from a fixed table, where an index past its end gets the last
// share, 0.25, and cuts a path down to a legend label.
double FileShare(std::size_t file) {
    constexpr std::array<double, kMaxOverlaidFiles> kShares{1.0, 0.6, 0.4, 0.25};
    return kShares[file < kShares.size() ? file : kShares.size() - 1];
}

QString ShortFileLabel(const QString& path) {
    constexpr qsizetype kMost = 28;
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) name.chop(4);
    if (name.size() <= kMost) return name;
    // The ellipsis takes one of the 28 characters, leaving 13 for the head and 14 for the tail.
    const qsizetype head = (kMost - 1) / 2;
    return name.left(head) + QChar(0x2026) + name.right(kMost - 1 - head);
}

}  // namespace kx470::render
