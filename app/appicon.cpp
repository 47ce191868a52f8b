// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/appicon.h"

#include <QString>

// The icons are compiled into the kx470_app library; a static library's resources must be
// registered by hand before the first use. Q_INIT_RESOURCE cannot be used inside a namespace.
static void RegisterAppResources() { Q_INIT_RESOURCE(kx470); }

namespace kx470 {

QIcon AppIcon() {
    static const bool registered = (RegisterAppResources(), true);
    (void)registered;
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/kx470-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace kx470
