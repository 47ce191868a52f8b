// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/ValueColumns.h"

#include <QCoreApplication>

namespace kx470::viewer {

// Maps each column to its translated heading, looked up in the "ValuesTable" context so that users
// of these headings share one set of translations. The switch has no default, which lets a
// compiler warn when a new enumerator lacks a title.
QString ValueColumnTitle(ValueColumn column) {
    const auto tr = [](const char* text) { return QCoreApplication::translate("ValuesTable", text); };
    switch (column) {
        case ValueColumn::AtA: return tr("At A");
        case ValueColumn::AtB: return tr("At B");
        case ValueColumn::Difference: return tr("B \u2212 A");
        case ValueColumn::MinAB: return tr("Min A..B");
        case ValueColumn::MaxAB: return tr("Max A..B");
        case ValueColumn::MeanAB: return tr("Mean A..B");
        case ValueColumn::IntegralAB: return tr("Ah/Wh A..B");
        case ValueColumn::OutsideAB: return tr("Outside A..B");
        case ValueColumn::MinInView: return tr("Min in view");
        case ValueColumn::MaxInView: return tr("Max in view");
        case ValueColumn::MeanInView: return tr("Mean in view");
        case ValueColumn::IntegralInView: return tr("Ah/Wh in view");
        case ValueColumn::OutsideInView: return tr("Outside in view");
    }
    // Reached only with a value that is not an enumerator, such as a column number cast out of
    // range.
    return {};
}

}  // namespace kx470::viewer
