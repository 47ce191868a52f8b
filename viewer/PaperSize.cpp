// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/PaperSize.h"

#include <QSizeF>

#include <cstdint>

#include <langinfo.h>

namespace kx470::viewer {

QPageSize PageSizeOfMillimetres(int width, int height) {
    if (width <= 0 || height <= 0) return QPageSize(QPageSize::A4);
    // The library rounds to whole millimetres (Letter is 215.9 x 279.4); Qt finds the standard
    // size within its tolerance.
    return QPageSize(QSizeF(width, height), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
}

QPageSize LocalePageSize() {
#if defined(_NL_PAPER_WIDTH) && defined(_NL_PAPER_HEIGHT)
    // glibc returns these numbers in the pointer's bits, not as text.
    const auto width = static_cast<int>(reinterpret_cast<std::intptr_t>(nl_langinfo(_NL_PAPER_WIDTH)));
    const auto height = static_cast<int>(reinterpret_cast<std::intptr_t>(nl_langinfo(_NL_PAPER_HEIGHT)));
    return PageSizeOfMillimetres(width, height);
#else
    return QPageSize(QPageSize::A4);
#endif
}

}  // namespace kx470::viewer
