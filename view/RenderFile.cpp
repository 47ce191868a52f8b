// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/RenderFile.h"

#include <QPainter>

#include "render/PictureFile.h"
#include "render/PlotPainter.h"

namespace kx470::view {

std::string RenderToFile(const RenderRequest& request, const LogColumns& columns, const render::InputNames& names,
                         const std::optional<render::ClockAxis>& clock, const measure::Limits& limits) {
    // One picture: the records in view are scanned, no structure for later views is built.
    render::PlotView view = render::FitView(columns, request.axis, request.channels);
    view.theme = request.theme;
    view.inputNames = names;
    view.limits = limits;
    if (view.axis == plot::XAxis::RunTime) view.clock = clock;
    // Columns cut to a range are numbered as the file numbers them: from FROM.
    if (request.range) view.firstRecordNumber = static_cast<double>(request.range->from);
    return render::SavePicture(
        request.output, request.format, QSize(request.width, request.height), QStringLiteral("kx470 log"),
        [&](QPainter& painter, const QRect& bounds) { render::RenderPlot(painter, bounds, columns, view, nullptr); });
}

}  // namespace kx470::view
