// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/RenderFile.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include "render/PlotPainter.h"

namespace kx470::view {

namespace {

bool IsSvg(const std::string& path) {
    return QString::fromStdString(path).endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
}

}  // namespace

std::string RenderToFile(const RenderRequest& request, const LogColumns& columns) {
    const QString out = QString::fromStdString(request.output);
    const QRect bounds(0, 0, request.width, request.height);
    const plot::DecimationCache cache(columns);
    const render::PlotView view = render::FitView(columns, request.axis, request.channels);
    if (IsSvg(request.output)) {
        QSvgGenerator svg;
        svg.setFileName(out);
        svg.setSize(bounds.size());
        svg.setViewBox(bounds);
        svg.setTitle(QStringLiteral("kx470 log"));
        QPainter p;
        if (!p.begin(&svg)) return request.output + ": cannot be written";
        render::RenderPlot(p, bounds, columns, view, &cache);
        p.end();
        // QSvgGenerator says nothing when its file cannot be created; check that it exists.
        if (!QFile::exists(out) || QFile(out).size() == 0) return request.output + ": cannot be written";
        return {};
    }
    QImage image(bounds.size(), QImage::Format_RGB32);
    {
        QPainter p(&image);
        render::RenderPlot(p, bounds, columns, view, &cache);
    }
    if (!image.save(out, "PNG")) return request.output + ": cannot be written";
    return {};
}

}  // namespace kx470::view
