// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's status line, which a screen reader speaks when told to, wherever the
// focus is.
//
// With Qt 6.4, Orca 43 speaks no change of a label's text, name or description, whatever its
// role, and Qt 6.4 has no announcement event. What Orca does speak, wherever the focus is, is
// an object of the role notification that becomes shown: so the line's accessible has that
// role and Speak() tells that it was shown. The line keeps its place in the window (Orca's
// command that reads the status bar still finds it).

#include <QLabel>

namespace kx470 {

class StatusLabel : public QLabel {
    Q_OBJECT
public:
    explicit StatusLabel(QWidget* parent = nullptr);

    // Has a screen reader speak the line's accessible name and description now.
    void Speak();
};

}  // namespace kx470
