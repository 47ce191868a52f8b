// SPDX-License-Identifier: GPL-3.0-or-later
// What leaves the viewer window: pictures of the view, the values as text, the records as a
// log file, the report as a PDF or on paper.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>

#include <optional>
#include <string>

#include "logfile/ColumnRecords.h"
#include "logfile/FileError.h"
#include "render/PictureFile.h"
#include "render/PlotPainter.h"
#include "render/Theme.h"
#include "viewer/FileNames.h"
#include "viewer/PlotWidget.h"
#include "viewer/ReportPdf.h"
#include "viewer/ValuesTable.h"
#include "viewer/ViewerWindow.h"

namespace kx470::viewer {

// Takes the loaded log out of the window as a picture, clipboard contents, a range of CSV records,
// a PDF or a printed report. The On... handlers ask for a name or a printer and put failures in
// message boxes; the Export... methods they call take a path, open no dialog and return the error
// text, empty on success. A null m_columns means that no log is open, and this test both tells the
// user so and stops the handler. Record ranges are half-open and zero-based in the code, but
// one-based and inclusive in the texts shown.
bool ViewerWindow::HaveFile() {
    if (!m_columns) QMessageBox::information(this, AppTitle(), tr("Open a log file first."));
    return m_columns != nullptr;
}

// The name goes without its directory. An empty m_path gives a fixed title, so that pictures,
// copied values and reports still have a heading.
QString ViewerWindow::FileTitle() const {
    return m_path.isEmpty() ? QStringLiteral("kx470 log") : QFileInfo(m_path).fileName();
}

void ViewerWindow::OnExport() {
    if (!HaveFile()) return;
    // Just the last suffix is dropped, so "run.a.csv" suggests "run.a.png". The next step places
    // the suggestion in the log's own directory.
    QString suggestion = m_path.isEmpty() ? QStringLiteral("plot.png") : QFileInfo(m_path).completeBaseName() + ".png";
    if (!m_path.isEmpty()) suggestion = QFileInfo(m_path).absoluteDir().filePath(suggestion);
    QString selected;
    QString path = QFileDialog::getSaveFileName(this, tr("Export Picture"), suggestion,
                                                tr("PNG Pictures (*.png);;SVG Pictures (*.svg)"), &selected);
    if (path.isEmpty()) return;
    // A typed suffix is kept even when it differs from the chosen filter. Without one, the filter
    // decides: "plot" under the SVG filter becomes "plot.svg".
    if (QFileInfo(path).suffix().isEmpty()) path += selected.contains(QLatin1String("svg")) ? ".svg" : ".png";
    const std::string failed = ExportPicture(path);
    if (!failed.empty()) {
        QMessageBox::warning(
            this, AppTitle(),
            tr("The picture \"%1\" could not be written.\n\n%2").arg(path, QString::fromStdString(failed)));
    }
}

// Draws at the plot widget's current size. The result is an empty string on success, otherwise a
// text that OnExport puts into its warning.
std::string ViewerWindow::ExportPicture(const QString& path) {
    if (!m_columns) return tr("Open a log file first.").toStdString();
    const QSize size = m_plot->size();
    const QString title = FileTitle();
    const render::PlotView view = m_plot->PictureView();
    // Not every QString can be turned into a local file name, so the conversion comes first and
    // its failure ends the export before anything is written.
    const std::optional<std::string> name = LocalFileName(path);
    if (!name) return UnrepresentableNameMessage(path).toStdString();
    const QString heading = m_titleInPictures->isChecked() ? PictureTitle() : QString();
    // The callback captures locals by reference, so it may run only while SavePicture is still
    // running.
    const std::string failed = render::SavePicture(*name, size, title, [&](QPainter& painter, const QRect& bounds) {
        painter.setFont(m_plot->font());
        QRect plot = bounds;
        if (!heading.isEmpty()) {
            // The title line above the plot: a picture handed on says what it shows.
            const int height = painter.fontMetrics().height() * 2;
            painter.fillRect(QRect(bounds.topLeft(), QSize(bounds.width(), height)),
                             render::ColorsFor(view.theme).background);
            painter.setPen(render::ColorsFor(view.theme).text);
            // drawText with a point places the baseline. With a font height of 16 and a descent of
            // 4 the strip is 32 high and the baseline is at 32 - 8 - 4 = 20, which leaves 8 above
            // and 8 below the text.
            painter.drawText(
                bounds.adjusted(8, 0, -8, 0).topLeft() +
                    QPoint(0, height - painter.fontMetrics().height() / 2 - painter.fontMetrics().descent()),
                heading);
            // Only the top edge moves: the title takes its space from the plot, and the picture
            // keeps its size.
            plot.setTop(bounds.top() + height);
        }
        render::RenderPlot(painter, plot, *m_columns, view, m_cache.get());
    });
    if (failed.empty()) statusBar()->showMessage(tr("Picture written to %1").arg(QFileInfo(path).fileName()), 8000);
    return failed;
}

QString ViewerWindow::PictureTitle() const {
    if (!m_columns) return {};
    const QString name = FileTitle();
    const auto [first, last] = RecordsInView(*m_columns, m_plot->View());
    if (first >= last) return name;
    // The range is half-open, so first gets 1 added, last is already the one-based number of the
    // final record, and that record's run time is at last - 1. With first 9 and last 20 the text
    // says records 10 to 20.
    return tr("%1: records %2 to %3 of %4, run time %5 to %6")
        .arg(name)
        .arg(first + 1)
        .arg(last)
        .arg(m_columns->size())
        .arg(m_columns->runtime[first])
        .arg(m_columns->runtime[last - 1]);
}

void ViewerWindow::CopyValues() {
    if (!m_columns) return;
    QApplication::clipboard()->setText(m_table->CopyText(QLocale(), FileTitle()));
    statusBar()->showMessage(tr("Values copied"), 3000);
}

void ViewerWindow::CopyPicture() {
    if (!m_columns) return;
    QApplication::clipboard()->setImage(m_plot->Picture(m_plot->size()));
    statusBar()->showMessage(tr("Picture copied"), 3000);
}

// Two cursors set the range whichever of them comes first, and both their records belong to it,
// hence the + 1. A at 9 and B at 4 give {4, 10}, which is records 5 to 10. With one cursor or
// none, the records in view are taken.
std::pair<std::size_t, std::size_t> ViewerWindow::RecordsToExport() const {
    if (!m_columns) return {0, 0};
    const std::optional<std::size_t> a = m_plot->CursorA();
    const std::optional<std::size_t> b = m_plot->CursorB();
    if (a && b) return {std::min(*a, *b), std::max(*a, *b) + 1};
    return RecordsInView(*m_columns, m_plot->View());
}

// For "run.csv", the word "report" and ".pdf" this gives "run report.pdf" in the log's directory.
// With no path there is no directory to add, and the bare name is returned.
QString ViewerWindow::SuggestedName(const QString& what, const QString& suffix) const {
    const QString base = m_path.isEmpty() ? QStringLiteral("kx470") : QFileInfo(m_path).completeBaseName();
    const QString name = what.isEmpty() ? base + suffix : base + QLatin1Char(' ') + what + suffix;
    return m_path.isEmpty() ? name : QFileInfo(m_path).absoluteDir().filePath(name);
}

// Asks for a name to save under; empty when the user cancelled. A name without a suffix gets
// the one asked for.
QString ViewerWindow::AskSaveName(const QString& title, const QString& suggestion, const QString& filter,
                                  const QString& suffix) {
    QString path = QFileDialog::getSaveFileName(this, title, suggestion, filter);
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += suffix;
    return path;
}

void ViewerWindow::OnExportRecords() {
    const auto [first, last] = RecordsToExport();
    // RecordsToExport returns {0, 0} when no log is open, so this one test covers both cases and
    // the message tells them apart.
    if (first >= last) {
        QMessageBox::information(this, AppTitle(),
                                 m_columns ? tr("There are no records in view.") : tr("Open a log file first."));
        return;
    }
    const QString path = AskSaveName(
        tr("Export Records"), SuggestedName(tr("records %1-%2").arg(first + 1).arg(last), QStringLiteral(".csv")),
        tr("CSV Files (*.csv)"), QStringLiteral(".csv"));
    if (path.isEmpty()) return;
    const std::string failed = ExportRecords(path);
    if (!failed.empty()) {
        QMessageBox::warning(this, AppTitle(),
                             tr("The records could not be written.\n\n%1").arg(QString::fromStdString(failed)));
    }
}

// Works out the range itself through RecordsToExport, the same method that gave the numbers in the
// suggested name, so a caller needs only a path.
std::string ViewerWindow::ExportRecords(const QString& path) {
    const auto [first, last] = RecordsToExport();
    if (first >= last) return tr("There are no records to export.").toStdString();
    const std::optional<std::string> name = LocalFileName(path);
    if (!name) return UnrepresentableNameMessage(path).toStdString();
    // WriteCsvRange reports trouble by throwing. A FileError becomes the returned text here; other
    // exceptions pass on to the caller.
    try {
        WriteCsvRange(*name, *m_columns, first, last);
    } catch (const FileError& e) {
        return e.what();
    }
    statusBar()->showMessage(
        tr("Records %1 to %2 written to %3").arg(first + 1).arg(last).arg(QFileInfo(path).fileName()), 8000);
    return {};
}

// The columns and the cache are handed over as plain pointers that the window still owns, so the
// content must be used up before either is replaced. Without a log the content stays as
// constructed.
ReportContent ViewerWindow::ReportOfView() const {
    ReportContent content;
    if (!m_columns) return content;
    content.title = FileTitle();
    if (!m_file.empty()) content.modified = QFileInfo(m_path).lastModified();
    content.columns = m_columns.get();
    content.cache = m_cache.get();
    content.view = m_plot->View();
    std::tie(content.first, content.last) = RecordsInView(*m_columns, content.view);
    content.cursorA = m_plot->CursorA();
    // Cursor B is passed on only together with A, so a report never gets B alone.
    content.cursorB = content.cursorA ? m_plot->CursorB() : std::nullopt;
    content.facts = m_facts;
    return content;
}

void ViewerWindow::OnExportReport() {
    if (!HaveFile()) return;
    const QString path = AskSaveName(tr("Export Report"), SuggestedName(tr("report"), QStringLiteral(".pdf")),
                                     tr("PDF Documents (*.pdf)"), QStringLiteral(".pdf"));
    if (path.isEmpty()) return;
    const std::string failed = ExportReport(path);
    if (!failed.empty()) {
        QMessageBox::warning(
            this, AppTitle(),
            tr("The report \"%1\" could not be written.\n\n%2").arg(path, QString::fromStdString(failed)));
    }
}

std::string ViewerWindow::ExportReport(const QString& path) {
    if (!m_columns) return tr("Open a log file first.").toStdString();
    const std::optional<std::string> name = LocalFileName(path);
    if (!name) return UnrepresentableNameMessage(path).toStdString();
    const std::string failed = SaveReportPdf(*name, ReportOfView());
    if (failed.empty()) statusBar()->showMessage(tr("Report written to %1").arg(QFileInfo(path).fileName()), 8000);
    return failed;
}

void ViewerWindow::OnPrint() {
    if (!HaveFile()) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(ReportOfView().title);
    // The dialog writes the user's choices into the printer object, so drawing has to wait until
    // it was accepted.
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(tr("Print Report"));
    if (dialog.exec() != QDialog::Accepted) return;
    if (!PrintReport(printer)) {
        QMessageBox::warning(this, AppTitle(), tr("The report could not be printed."));
    }
}

bool ViewerWindow::PrintReport(QPrinter& printer) {
    if (!m_columns) return false;
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // The painter's origin is the printable area's corner; sizes follow the printer's resolution.
    const QRect page(QPoint(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    DrawReport(painter, page, ReportOfView());
    // end() finishes the job, so it can fail after all the drawing went well. The message of
    // success therefore comes after it.
    if (!painter.end()) return false;
    // A printer into a file names the file; a real printer, itself.
    const QString where =
        !printer.outputFileName().isEmpty() ? QFileInfo(printer.outputFileName()).fileName() : printer.printerName();
    statusBar()->showMessage(tr("Report of %1 sent to %2").arg(FileTitle(), where), 8000);
    return true;
}

}  // namespace kx470::viewer
