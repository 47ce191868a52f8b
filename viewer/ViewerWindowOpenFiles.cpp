// SPDX-License-Identifier: GPL-3.0-or-later
// Several files in one view. This build shows the reference (the first) alone and says so.
#include <QFileInfo>
#include <QStatusBar>

#include "viewer/ViewerWindow.h"

namespace kx470::viewer {

void ViewerWindow::OpenFiles(const QStringList& paths) {
    if (paths.isEmpty()) return;
    if (!OpenFile(paths.front()) || paths.size() < 2) return;
    statusBar()->showMessage(
        tr("Only %1 is shown: this build cannot lay files over each other.").arg(QFileInfo(paths.front()).fileName()),
        15000);
}

}  // namespace kx470::viewer
