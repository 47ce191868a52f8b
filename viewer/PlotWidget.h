// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The plot of the viewer: paints through render/ (a kept PlotFrame prepared again in place, the
// decimation cache of the file) and lets the mouse and keys zoom and pan the shared x axis.
//
// Mouse: the wheel zooms around the pointer, dragging with the left button pans, dragging with
// the right button (or Shift and the left button) marks a range to zoom to. Keys: + and -
// zoom around the middle, Left and Right pan by a tenth of the view, Home shows everything.
// The record under the pointer is the cursor, drawn as a vertical line across all panes.

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <optional>

#include "logfile/LogColumns.h"
#include "plot/Decimate.h"
#include "render/PlotLayout.h"
#include "viewer/ViewRange.h"

class QRubberBand;

namespace kx470::viewer {

class PlotWidget : public QWidget {
    Q_OBJECT
public:
    explicit PlotWidget(QWidget* parent = nullptr);
    ~PlotWidget() override;

    // The file to show (both outlive their use here, or are replaced first); null shows a hint.
    // The view fits the whole file.
    void SetColumns(const LogColumns* columns, const plot::DecimationCache* cache);
    const LogColumns* Columns() const { return m_columns; }

    const render::PlotView& View() const { return m_view; }
    void SetView(const render::PlotView& view);  // clamped to the data
    void SetShown(const render::ChannelSet& shown);

    void Fit();
    void ZoomIn();
    void ZoomOut();
    void PanBy(double shareOfView);  // negative to the left
    // Shows the x range between two pixel columns of the widget.
    void ZoomToPixels(int xa, int xb);

    // The layout of the current view at the widget's size.
    const render::PlotFrame& Frame();
    std::optional<std::size_t> CursorRecord() const { return m_cursor; }
    // Puts the cursor on the record nearest to a pixel column (none outside the panes).
    void SetCursorAt(QPoint pixel);

    // The current view drawn at the given size, without the cursor.
    QImage Picture(QSize size) const;

signals:
    void viewChanged();
    void cursorChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    enum class Drag { None, Pan, Band };

    void ApplyView(const render::PlotView& view);
    void Invalidate();
    void PrepareFrame();
    int PanesTop() const;
    int PanesBottom() const;

    const LogColumns* m_columns = nullptr;
    const plot::DecimationCache* m_cache = nullptr;
    XLimits m_limits;
    render::PlotView m_view;
    render::PlotFrame m_frame;
    bool m_frameValid = false;
    QPixmap m_plot;  // the painted frame, so that a moving cursor does not redraw the lines
    bool m_plotValid = false;
    std::optional<std::size_t> m_cursor;

    Drag m_drag = Drag::None;
    QPoint m_dragStart;
    render::PlotView m_dragView;
    QRubberBand* m_band = nullptr;
};

}  // namespace kx470::viewer
