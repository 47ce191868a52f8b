// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/ReportPdf.h"

#include <QBuffer>
#include <QMarginsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <string_view>

#include "logfile/FileError.h"
#include "logfile/ReplacingFile.h"
#include "viewer/PaperSize.h"

namespace kx470::viewer {

namespace {

// Fine enough for the plot's lines to look continuous on paper, coarse enough that a dense
// file's lines keep the file small (a line is a stroke per pixel column at this resolution).
constexpr int kPdfResolution = 300;

}  // namespace

QByteArray ReportPdf(const ReportContent& content, const QPageSize& pageSize) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(kPdfResolution);
        pdf.setTitle(content.title);
        pdf.setCreator(QStringLiteral("kx470-view"));
        pdf.setPageLayout(
            QPageLayout(pageSize, QPageLayout::Portrait, QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        QPainter painter(&pdf);
        // The painter's origin is the paint rectangle's corner, inside the margins.
        const QSize paint = pdf.pageLayout().paintRectPixels(kPdfResolution).size();
        DrawReport(painter, QRect(QPoint(0, 0), paint), content);
    }  // the painter ends the document, the writer flushes it into the buffer
    return bytes;
}

std::string SaveReportPdf(const std::string& path, const ReportContent& content) {
    const QByteArray bytes = ReportPdf(content, LocalePageSize());
    if (bytes.isEmpty()) return "Cannot write " + path + ": the PDF writer wrote nothing";
    try {
        ReplaceFileWith(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const FileError& e) {
        return e.what();
    }
    return {};
}

}  // namespace kx470::viewer
