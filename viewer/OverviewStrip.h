// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The strip above the plot: the whole file (the selected channel's line, else the first shown)
// with the plot's view marked. A click centres the view on the place clicked, a drag carries
// the view along with the pointer; the view's width stays.

#include <QWidget>

#include <cstddef>
#include <optional>

#include "render/Overview.h"

namespace kx470::viewer {

class PlotWidget;

class OverviewStrip : public QWidget {
    Q_OBJECT
public:
    // plot outlives the strip.
    explicit OverviewStrip(PlotWidget* plot, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The x value the strip shows at a pixel column.
    double XAt(int pixelX);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Follow();  // the plot's file, view, channels or theme changed
    void Prepare();
    void CentreAt(int pixelX);

    PlotWidget* m_plot;
    render::OverviewFrame m_frame;
    bool m_valid = false;
    bool m_dragging = false;
};

}  // namespace kx470::viewer
