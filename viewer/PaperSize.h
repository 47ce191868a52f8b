// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The paper the user's locale prints on (LC_PAPER: A4 in most of the world, Letter in the US
// and Canada), for a report's page.

#include <QPageSize>

namespace kx470::viewer {

// The paper of the environment's locale (LC_ALL, LC_PAPER, LANG) from the C library; A4
// when the library does not say.
QPageSize LocalePageSize();

// The page size of a paper width and height in millimetres: a standard size when it is one
// (A4 is 210 x 297, Letter 216 x 279), else a custom size; A4 when either is not positive.
QPageSize PageSizeOfMillimetres(int width, int height);

}  // namespace kx470::viewer
