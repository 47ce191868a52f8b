// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/savefiledialog.h"

#include <QFileDialog>
#include <QStringList>

namespace kx470 {

std::optional<QString> AskSaveAsPath(QWidget* parent) {
    QFileDialog dlg(parent);
    // Qt's own dialog behaves the same on every desktop, including when no desktop portal
    // runs, and the name box and the overwrite question are under the program's control.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setOption(QFileDialog::HideNameFilterDetails);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix(QStringLiteral("csv"));
    dlg.setNameFilters({QString::fromLatin1(kCsvFilter), QString::fromLatin1(kAllFilesFilter)});
    dlg.selectFile(QString());
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dlg.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return files.front();
}

}  // namespace kx470
