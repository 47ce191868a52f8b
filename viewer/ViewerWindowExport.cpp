// SPDX-License-Identifier: GPL-3.0-or-later
// What leaves the viewer window: pictures of the view, the values as text.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QStatusBar>

#include <optional>
#include <string>

#include "render/PictureFile.h"
#include "render/PlotPainter.h"
#include "viewer/FileNames.h"
#include "viewer/PlotWidget.h"
#include "viewer/ValuesTable.h"
#include "viewer/ViewerWindow.h"

namespace kx470::viewer {

void ViewerWindow::OnExport() {
    if (!m_columns) {
        QMessageBox::information(this, AppTitle(), tr("Open a log file first."));
        return;
    }
    QString suggestion = m_path.isEmpty() ? QStringLiteral("plot.png") : QFileInfo(m_path).completeBaseName() + ".png";
    if (!m_path.isEmpty()) suggestion = QFileInfo(m_path).absoluteDir().filePath(suggestion);
    QString selected;
    QString path = QFileDialog::getSaveFileName(this, tr("Export Picture"), suggestion,
                                                tr("PNG Pictures (*.png);;SVG Pictures (*.svg)"), &selected);
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += selected.contains(QLatin1String("svg")) ? ".svg" : ".png";
    const std::string failed = ExportPicture(path);
    if (!failed.empty()) {
        QMessageBox::warning(
            this, AppTitle(),
            tr("The picture \"%1\" could not be written.\n\n%2").arg(path, QString::fromStdString(failed)));
    }
}

std::string ViewerWindow::ExportPicture(const QString& path) {
    if (!m_columns) return tr("Open a log file first.").toStdString();
    const QSize size = m_plot->size();
    const QString title = m_path.isEmpty() ? QStringLiteral("kx470 log") : QFileInfo(m_path).fileName();
    render::PlotView view = m_plot->View();
    view.quickLines = false;
    const std::optional<std::string> name = LocalFileName(path);
    if (!name) return UnrepresentableNameMessage(path).toStdString();
    return render::SavePicture(*name, size, title, [&](QPainter& painter, const QRect& bounds) {
        painter.setFont(m_plot->font());
        render::RenderPlot(painter, bounds, *m_columns, view, m_cache.get());
    });
}

void ViewerWindow::CopyValues() {
    if (!m_columns) return;
    QApplication::clipboard()->setText(m_table->CopyText(QLocale()));
    statusBar()->showMessage(tr("Values copied"), 3000);
}

void ViewerWindow::CopyPicture() {
    if (!m_columns) return;
    QApplication::clipboard()->setImage(m_plot->Picture(m_plot->size()));
    statusBar()->showMessage(tr("Picture copied"), 3000);
}

}  // namespace kx470::viewer
