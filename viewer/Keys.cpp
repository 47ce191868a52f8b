// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/Keys.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <algorithm>

namespace kx470::viewer {

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("Keys", text); }

using K = KeyCommand;
QKeySequence Seq(int key) { return QKeySequence(key); }

std::vector<KeyHelp> MakeKeys() {
    const int ctrl = Qt::CTRL;
    const int shift = Qt::SHIFT;
    const int alt = Qt::ALT;
    return {
        {Tr("click in the plot; Shift+click"),
         Tr("cursor A on the record there: its record, run time and values; Shift: cursor B, with B \u2212 A and the "
            "statistics of A..B"),
         {}},
        {Tr("Left, Right (plot focused)"),
         Tr("cursor A one record left, right; the view follows it"),
         {{K::CursorALeft, {Seq(Qt::Key_Left)}}, {K::CursorARight, {Seq(Qt::Key_Right)}}}},
        {Tr("Shift+Left, Shift+Right (plot focused)"),
         Tr("cursor A a tenth of the view left, right"),
         {{K::CursorAViewLeft, {Seq(shift | Qt::Key_Left)}}, {K::CursorAViewRight, {Seq(shift | Qt::Key_Right)}}}},
        {Tr("Home, End (plot focused)"),
         Tr("cursor A to the file's first, last record"),
         {{K::CursorAFirst, {Seq(Qt::Key_Home)}}, {K::CursorALast, {Seq(Qt::Key_End)}}}},
        {Tr("B or Insert (View > Cursors > Set B Here)"),
         Tr("cursor B where cursor A is, so that A can move on"),
         {{K::SetB, {Seq(Qt::Key_B), Seq(Qt::Key_Insert)}}}},
        {Tr("Ctrl+Shift+Left, Ctrl+Shift+Right (plot focused)"),
         Tr("cursor B one record left, right"),
         {{K::MoveBLeft, {Seq(ctrl | shift | Qt::Key_Left)}}, {K::MoveBRight, {Seq(ctrl | shift | Qt::Key_Right)}}}},
        {Tr("Shift+B (View > Cursors > Clear B), Escape (plot focused)"),
         Tr("clear cursor B"),
         {{K::ClearB, {Seq(shift | Qt::Key_B)}}, {K::ClearBInPlot, {Seq(Qt::Key_Escape)}}}},
        {Tr("X (View > Cursors > Swap A and B)"), Tr("swap cursors A and B"), {{K::SwapCursors, {Seq(Qt::Key_X)}}}},
        {Tr("Ctrl+G (View > Go To)"),
         Tr("cursor A to a record number or a run time, in the middle of the view"),
         {{K::GoTo, {Seq(ctrl | Qt::Key_G)}}}},
        {Tr("Ctrl+F (View > Find); F3, Shift+F3"),
         Tr("the find bar: the selected channel's lowest or highest record, or where it drops below or rises above a "
            "value; find next, previous"),
         {{K::Find, {Seq(ctrl | Qt::Key_F)}},
          {K::FindNext, {Seq(Qt::Key_F3)}},
          {K::FindPrevious, {Seq(shift | Qt::Key_F3)}}}},
        {Tr("+ or =, - (plot focused)"),
         Tr("zoom in, out around cursor A where it is in view, else around the middle"),
         {{K::ZoomIn, {Seq(Qt::Key_Plus), Seq(Qt::Key_Equal)}}, {K::ZoomOut, {Seq(Qt::Key_Minus)}}}},
        {Tr("wheel; drag; right-drag or Shift+drag"),
         Tr("zoom around the pointer; pan; zoom to the marked range (drags of more than 4 pixels)"),
         {}},
        {Tr("Ctrl+Left, Ctrl+Right (plot focused)"),
         Tr("pan by a tenth of the view"),
         {{K::PanLeft, {Seq(ctrl | Qt::Key_Left)}}, {K::PanRight, {Seq(ctrl | Qt::Key_Right)}}}},
        {Tr("Alt+Left, Alt+Right (View > Back, Forward)"),
         Tr("the view before, after the last zoom or jump"),
         {{K::Back, {Seq(alt | Qt::Key_Left)}}, {K::Forward, {Seq(alt | Qt::Key_Right)}}}},
        {Tr("F or Ctrl+0 (View > Fit)"), Tr("the whole file"), {{K::Fit, {Seq(Qt::Key_F), Seq(ctrl | Qt::Key_0)}}}},
        {Tr("click or drag in the overview strip"), Tr("the view to that place of the file"), {}},
        {Tr("Ctrl+O (File > Open), or drop a file"), Tr("open a log file"), {{K::Open, {Seq(ctrl | Qt::Key_O)}}}},
        {Tr("Ctrl+Shift+O (File > Open Folder)"),
         Tr("a folder's log files as a sortable table of their summaries: Enter opens one, Compare the selected "
            "ones in one view; Follow Folder opens each file that lands"),
         {{K::OpenFolder, {Seq(ctrl | shift | Qt::Key_O)}}}},
        {Tr("F5 (File > Reload)"),
         Tr("read the file again, keeping the view and the cursors"),
         {{K::Reload, {Seq(Qt::Key_F5)}}}},
        {Tr("Ctrl+E (File > Export Picture)"),
         Tr("the view as PNG or SVG, by the name's suffix"),
         {{K::ExportPicture, {Seq(ctrl | Qt::Key_E)}}}},
        {Tr("Ctrl+Shift+E (File > Export Records)"),
         Tr("the records from A to B (without B, those in view) as a log file in the download's format"),
         {{K::ExportRecords, {Seq(ctrl | shift | Qt::Key_E)}}}},
        {Tr("File > Export Report, Ctrl+P (File > Print)"),
         Tr("a one-page report of the view as a PDF on your locale's paper, or on the printer"),
         {{K::Print, {Seq(ctrl | Qt::Key_P)}}}},
        {Tr("Ctrl+C (Edit > Copy Values)"),
         Tr("the file, the cursors' records and the values, to paste into a spreadsheet as numbers"),
         {{K::CopyValues, {Seq(ctrl | Qt::Key_C)}}}},
        {Tr("Ctrl+Shift+C (Edit > Copy Picture)"),
         Tr("the view to the clipboard"),
         {{K::CopyPicture, {Seq(ctrl | shift | Qt::Key_C)}}}},
        {Tr("F6, Shift+F6"),
         Tr("the next, previous panel: channel list, plot, table, find bar"),
         {{K::NextPanel, {Seq(Qt::Key_F6)}}, {K::PreviousPanel, {Seq(shift | Qt::Key_F6)}}}},
        {Tr("F1 (Help > Keys)"), Tr("this list of keys"), {{K::Keys, {Seq(Qt::Key_F1)}}}},
        {Tr("Ctrl+Q"), Tr("quit"), {{K::Quit, {Seq(ctrl | Qt::Key_Q)}}}},
    };
}

constexpr KeyCommand kPlotCommands[] = {K::CursorALeft,  K::CursorARight, K::CursorAViewLeft, K::CursorAViewRight,
                                        K::CursorAFirst, K::CursorALast,  K::ClearBInPlot,    K::MoveBLeft,
                                        K::MoveBRight,   K::ZoomIn,       K::ZoomOut,         K::PanLeft,
                                        K::PanRight};

}  // namespace

const std::vector<KeyHelp>& ViewerKeys() {
    static const std::vector<KeyHelp> keys = MakeKeys();
    return keys;
}

QList<QKeySequence> KeysOf(KeyCommand command) {
    for (const KeyHelp& help : ViewerKeys()) {
        for (const KeyBinding& b : help.bindings) {
            if (b.command == command) return b.keys;
        }
    }
    return {};
}

std::optional<KeyCommand> PlotCommandFor(const QKeyEvent& event) {
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    const auto key = static_cast<Qt::Key>(event.key());
    const QKeySequence pressed(QKeyCombination(mods, key));
    // A symbol typed with Shift ("+" on many layouts) is that symbol.
    const bool symbol = key > Qt::Key_Space && key <= Qt::Key_AsciiTilde && !(key >= Qt::Key_A && key <= Qt::Key_Z);
    const QKeySequence unshifted(QKeyCombination(mods & ~Qt::ShiftModifier, key));
    for (const KeyCommand command : kPlotCommands) {
        for (const QKeySequence& k : KeysOf(command)) {
            if (k == pressed || (symbol && k == unshifted)) return command;
        }
    }
    return std::nullopt;
}

QString KeyTableMarkdown() {
    QString text = QStringLiteral("| mouse or key | does |\n|---|---|\n");
    for (const KeyHelp& help : ViewerKeys()) text += QStringLiteral("| %1 | %2 |\n").arg(help.keys, help.does);
    return text;
}

}  // namespace kx470::viewer
