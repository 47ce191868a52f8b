// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The viewer's keys and mouse actions, in one list: the window's shortcuts and the plot's keys
// are taken from it, Help > Keys shows it, and the README's table of keys is this list (a test
// compares them).

#include <QKeySequence>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

class QKeyEvent;

namespace kx470::viewer {

enum class KeyCommand {
    // The window's menus.
    Open,
    OpenFolder,
    Reload,
    ExportPicture,
    ExportRecords,
    Print,
    Quit,
    CopyValues,
    CopyPicture,
    Fit,
    ZoomIn,
    ZoomOut,
    Back,
    Forward,
    PanLeft,
    PanRight,
    GoTo,
    Find,
    FindNext,
    FindPrevious,
    SetB,
    ClearB,
    SwapCursors,
    MoveBLeft,
    MoveBRight,
    NextPanel,
    PreviousPanel,
    Keys,
    // The plot's own, while it has the focus.
    CursorALeft,
    CursorARight,
    CursorAViewLeft,
    CursorAViewRight,
    CursorAFirst,
    CursorALast,
    ClearBInPlot,
};

struct KeyBinding {
    KeyCommand command;
    QList<QKeySequence> keys;
};

// A line of the list: the keys or mouse action as a user reads them ("Alt+Left, Alt+Right
// (View > Back, Forward)"), what they do, and the commands they are bound to (none for the
// mouse). Every key of a binding is named in the keys' text.
struct KeyHelp {
    QString keys;
    QString does;
    std::vector<KeyBinding> bindings;
};

const std::vector<KeyHelp>& ViewerKeys();

// The keys of a command, the first the one menus show.
QList<QKeySequence> KeysOf(KeyCommand command);

// The command of the plot's (the cursors, zoom, pan) that a key pressed in the plot stands for.
std::optional<KeyCommand> PlotCommandFor(const QKeyEvent& event);

// The list as the README's table: a header and a line per entry, "| keys | does |".
QString KeyTableMarkdown();

}  // namespace kx470::viewer
