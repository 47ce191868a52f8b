// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/PaperSize.h"

#include <QSizeF>

#include <cstdint>

#include <langinfo.h>
#include <locale.h>

namespace kx470::viewer {

QPageSize PageSizeOfMillimetres(int width, int height) {
    if (width <= 0 || height <= 0) return QPageSize(QPageSize::A4);
    // The library rounds to whole millimetres (Letter is 215.9 x 279.4); Qt finds the standard
    // size within its tolerance.
    return QPageSize(QSizeF(width, height), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
}

QPageSize LocalePageSize() {
#if defined(__GLIBC__)  // _NL_PAPER_WIDTH and _NL_PAPER_HEIGHT are glibc's, and enumerators, not macros
    // The paper of the environment (LC_ALL, LC_PAPER, LANG), whether or not anyone called
    // setlocale: Qt does not set LC_PAPER for the process.
    const locale_t paper = ::newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(nullptr));
    if (paper == static_cast<locale_t>(nullptr)) return QPageSize(QPageSize::A4);
    // glibc returns these numbers in the pointer's bits, not as text.
    const auto width = static_cast<int>(reinterpret_cast<std::intptr_t>(::nl_langinfo_l(_NL_PAPER_WIDTH, paper)));
    const auto height = static_cast<int>(reinterpret_cast<std::intptr_t>(::nl_langinfo_l(_NL_PAPER_HEIGHT, paper)));
    ::freelocale(paper);
    return PageSizeOfMillimetres(width, height);
#else
    return QPageSize(QPageSize::A4);
#endif
}

}  // namespace kx470::viewer
